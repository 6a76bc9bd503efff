#pragma once

#include <QString>

class QWidget;

namespace zep::person::ui {

// An empty container, with its caption above it, where a detail grid goes;
// the container carries the given object name and an empty layout.
QWidget* gridPlace(const QString& objectName, const QString& caption, QWidget* parent);

}  // namespace zep::person::ui
