-- Values as SQLite stores them (a yes/no as 0/1, a date-time as ISO text), which
-- a query grid once showed as they stand instead of in the user's formats.
-- One statement a line; the same text runs on PostgreSQL.
INSERT INTO BUGS (BUGNAME, EFFORT, ESTCOMP) VALUES ('B1', 1.5, '2012-12-03 03:39:36')
INSERT INTO HOTTIPS (TIPID, TIP_EMAIL, TIPDATE) VALUES ('T1', 1, '2012-12-03 00:00:00')
