#pragma once

#include <QString>

namespace zep {
struct Edition;
}

namespace zep::app {

// The captions the main window's show step writes into windows of other
// subsystems for the edition, replacing the texts they are created with.
struct EditionCaptions {
    // Registry document, both layouts (the leading blank is part of the caption).
    QString registryBodySize;
    QString registryShoeSize;
    // Person record form.
    QString recordBodySize;
    QString recordShoeSize;
    // Person list.
    QString examButton;
    // Exam result list document.
    QString resultListTitle;
    QString resultListFederation;
    QString resultListSpacedFederation;
    bool resultListLogos = false;

    static EditionCaptions of(const Edition& edition);
};

}  // namespace zep::app
