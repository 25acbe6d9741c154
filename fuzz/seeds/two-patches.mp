header text
2.5 km
Pop1,10,20
B,30.5,40,skipped field
Migration
Pop. ALL
180
190
Pop. 2
60
80
Pop. 1
120
110
