/*
 * Builds the detail grids inside a form and passes the form's calls on to them. attach() comes
 * first, since it fills the array that the lookups, open() and close() go through; until then a
 * lookup gives nullptr and opening or closing does nothing. The grids share the context,
 * connection, form state and view given to the constructor.
 */
#include "person/ui/details/detailgrids.h"

#include <QGroupBox>
#include <QLayout>
#include <QVBoxLayout>

namespace zep::person::ui {

namespace {
// This order is the order of creation. The slot in grids_ is int(g), so a further grid also needs
// a larger array.
constexpr details::Grid kAll[] = {details::Grid::Belts,    details::Grid::Coach,        details::Grid::Referee,
                                  details::Grid::Seminars, details::Grid::Achievements, details::Grid::GymCoach,
                                  details::Grid::Licences};
}

DetailGrids::DetailGrids(Context& ctx, db::Connection& c, FormState& s, FormView& view, QObject* parent)
    : QObject(parent), ctx_(ctx), c_(c), s_(s), view_(view)
{}

QString DetailGrids::containerName(details::Grid g)
{
    switch (g) {
        case details::Grid::Belts:
            return QStringLiteral("gridBelts");
        case details::Grid::Coach:
            return QStringLiteral("gridCoach");
        case details::Grid::Referee:
            return QStringLiteral("gridReferee");
        case details::Grid::Seminars:
            return QStringLiteral("gridSeminars");
        case details::Grid::Achievements:
            return QStringLiteral("gridAchievements");
        case details::Grid::GymCoach:
            return QStringLiteral("gridGymCoach");
        case details::Grid::Licences:
            break;
    }
    return QStringLiteral("gridLicences");
}

int DetailGrids::attach(QWidget* form)
{
    int placed = 0;
    for (details::Grid g : kAll) {
        QWidget* container = form ? form->findChild<QWidget*>(containerName(g)) : nullptr;
        auto* w = new DetailGridWidget(ctx_, c_, s_, view_, g, container);
        grids_[int(g)] = w;
        if (!container)
            continue;
        QLayout* layout = container->layout();
        if (!layout) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(w);
        // The parent is tested too, since the container may lie inside a titled box, whose title
        // then stands for the caption. An unplaced grid does not get here and keeps its caption
        // hidden.
        const bool boxed = qobject_cast<QGroupBox*>(container) || qobject_cast<QGroupBox*>(container->parentWidget());
        w->setCaptionShown(!boxed);
        ++placed;
    }
    return placed;
}

DetailGridWidget* DetailGrids::grid(const QString& table) const
{
    for (DetailGridWidget* w : grids_)
        if (w && w->logic().table() == table)
            return w;
    return nullptr;
}

void DetailGrids::open(qint64 personKey)
{
    for (DetailGridWidget* w : grids_)
        if (w)
            w->open(personKey);
}

void DetailGrids::close()
{
    for (DetailGridWidget* w : grids_)
        if (w)
            w->close();
}

void DetailGrids::reload(const QString& table)
{
    if (DetailGridWidget* w = grid(table))
        w->reload();
}

void DetailGrids::show(const QString& table, qint64 personKey)
{
    DetailGridWidget* w = grid(table);
    if (!w)
        return;
    // A person already open is reread, not opened again: reload() ends on the last row, open() on
    // the first.
    if (personKey == 0)
        w->close();
    else if (!w->logic().isOpen() || w->logic().personKey() != personKey)
        w->open(personKey);
    else
        w->reload();
}

void DetailGrids::addStyle()
{
    details::addStyle(ctx_, c_, s_, view_);
}

}  // namespace zep::person::ui
