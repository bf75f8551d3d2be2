// The built-in blank database, from which a new data file is made.
#pragma once

#include <QByteArrayView>

// The byte image of an empty data file: an SQLite database holding the table UserAccount with
// no rows and its ID counter at the start. The build makes it from UserAccount.sql; a new data
// file is a copy of these bytes.
QByteArrayView BlankDatabase();
