#pragma once

namespace zep::db {
class Connection;
}

namespace zep::login {

// An older database keeps the users' passwords in the clear. Each such row of
// C_SIFRE gets the Argon2id hash of its password, all in one transaction, with
// SQLite's secure delete on so that the old text does not stay behind in a
// free page of the file (the file and its backups travel). Returns the number
// of rows changed. Throws DbError; the database is then as it was.
int hashClearPasswords(db::Connection& c);

}  // namespace zep::login
