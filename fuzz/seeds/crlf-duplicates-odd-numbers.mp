header text
mean 3 km
Pop A,1e400,-0
Pop B,0x1p3,nan
Pop A,2,3

Migration
Pop. ALL
1

3
Pop. 2
5
  12.5 3 4
-7

1e-5
Pop. 1
1234567
0.5
inf
nan
Pop. 3 extra
1
2
3
4