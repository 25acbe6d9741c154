Title of Population study
A,1,2
x.KCH,3,4
Migration
Pop. ALL
Pop.1
Pop. 2
Pop. 3
Pop. ALL
