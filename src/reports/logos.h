#pragma once

#include <QImage>

namespace zep::reports {

// The program's own pictures, drawn when first asked for (no image files):
// the federation's emblem (left logo of the exam result list, splash), and a
// belt knot (right logo). Square, the given size in pixels.
QImage federationLogo(int size = 178);
QImage beltLogo(int size = 178);

}  // namespace zep::reports
