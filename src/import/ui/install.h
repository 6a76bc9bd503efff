#pragma once

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace person {
class TMusteriGiris2;
}
namespace reports {
class TImtRapor;
}
}  // namespace zep

namespace zep::import::ui {

// Connects the person record form's "Aktar" to the exam import and makes the
// status window "Rapor" it reports to (a window of the form's own, so that it
// takes input while the form is shown modally). Returns that window.
reports::TImtRapor* installImport(Context& ctx, db::Connection& c, person::TMusteriGiris2& form);

}  // namespace zep::import::ui
