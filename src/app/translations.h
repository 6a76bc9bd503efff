#pragma once

class QCoreApplication;

namespace zep::app {

// Loads Qt's own Turkish texts (standard buttons, file dialogs) from the
// system's Qt translations; false when they are not installed.
bool loadQtTranslations(QCoreApplication& app);

}  // namespace zep::app
