-- The data file's one table, as the built-in blank database holds it. The build runs this file
-- against an empty database and embeds the result in the program; nothing runs it at run time.

-- 4096-byte pages; our own application id ("AcMm") tells our data files apart from other
-- SQLite files.
PRAGMA page_size = 4096;
PRAGMA application_id = 1097026925;

-- Sized texts are limited in characters (Unicode code points: a character outside the BMP
-- counts as one). length() stops at a NUL character, so a text that holds one is limited in
-- bytes instead, lest the NUL hide the characters after it (nobody types a NUL; this only
-- closes the gap). Each CHECK carries the name of its column, which the engine names when it
-- refuses a value.
--
-- AddTime and ModifyTime default to the local wall-clock time to the whole second, as a count
-- of days since 1899-12-30 00:00 (25569 is 1970-01-01). The whole days and the fraction are
-- added as the program adds them, so a default equals the program's own clock reading.
CREATE TABLE UserAccount (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    WebID INTEGER DEFAULT 0,
    WebSite TEXT CONSTRAINT WebSite CHECK (length(WebSite) <= 255 AND
        (instr(WebSite, char(0)) = 0 OR length(CAST(WebSite AS BLOB)) <= 255)),
    LoginURL TEXT CONSTRAINT LoginURL CHECK (length(LoginURL) <= 255 AND
        (instr(LoginURL, char(0)) = 0 OR length(CAST(LoginURL AS BLOB)) <= 255)),
    UserName TEXT CONSTRAINT UserName CHECK (length(UserName) <= 50 AND
        (instr(UserName, char(0)) = 0 OR length(CAST(UserName AS BLOB)) <= 50)),
    UserPasswd TEXT CONSTRAINT UserPasswd CHECK (length(UserPasswd) <= 50 AND
        (instr(UserPasswd, char(0)) = 0 OR length(CAST(UserPasswd AS BLOB)) <= 50)),
    UserMail TEXT CONSTRAINT UserMail CHECK (length(UserMail) <= 255 AND
        (instr(UserMail, char(0)) = 0 OR length(CAST(UserMail AS BLOB)) <= 255)),
    UserMobile TEXT CONSTRAINT UserMobile CHECK (length(UserMobile) <= 50 AND
        (instr(UserMobile, char(0)) = 0 OR length(CAST(UserMobile AS BLOB)) <= 50)),
    Protection TEXT,
    Remark TEXT,
    Icon TEXT CONSTRAINT Icon CHECK (length(Icon) <= 255 AND
        (instr(Icon, char(0)) = 0 OR length(CAST(Icon AS BLOB)) <= 255)),
    AddTime REAL DEFAULT (
        25569 + CAST(strftime('%s', 'now', 'localtime') AS INTEGER) / 86400
        + (CAST(strftime('%s', 'now', 'localtime') AS INTEGER) % 86400) / 86400.0),
    ModifyTime REAL DEFAULT (
        25569 + CAST(strftime('%s', 'now', 'localtime') AS INTEGER) / 86400
        + (CAST(strftime('%s', 'now', 'localtime') AS INTEGER) % 86400) / 86400.0)
);

CREATE INDEX "ID" ON UserAccount (ID);
CREATE INDEX "WebID" ON UserAccount (WebID);
