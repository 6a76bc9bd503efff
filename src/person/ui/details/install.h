#pragma once

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace person {
class TMusteriGiris2;
}
}  // namespace zep

namespace zep::person::ui {

class DetailGrids;

// Puts the seven detail grids into the person record form's containers and
// wires the form's hooks: onReloadGrid (a table's rows changed or another
// person is shown) and onAddStyle ("Stil Ekle"). The grids belong to the form.
// Call once, right after the form is created.
DetailGrids* installDetailGrids(Context& ctx, db::Connection& c, TMusteriGiris2& form);

}  // namespace zep::person::ui
