Pop A,1,2
Migration
Pop. ALL
1
2
Pop. 1
50
