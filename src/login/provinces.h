#pragma once

namespace zep {
class Prompts;
namespace db {
class Connection;
}

namespace login {

// The one-time renaming of the provinces "AFYON" and "İÇEL" to
// "AFYONKARAHİSAR" and "MERSİN", with the tidying of every person's name that
// comes with it. It acts only while an old name is still in the province
// table. Everything is written in one transaction: a DbError leaves the
// database as it was and is passed on. Returns whether anything was changed.
bool migrateProvinceNames(db::Connection& c, Prompts& prompts);

}  // namespace login
}  // namespace zep
