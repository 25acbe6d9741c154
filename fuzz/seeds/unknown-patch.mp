Pop A,1,2
Pop B,3,4
Migration
Pop. ALL
1
Pop. 4294967297
10
Pop. 0
20
