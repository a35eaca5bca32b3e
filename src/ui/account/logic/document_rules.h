#pragma once

#include <QLocale>
#include <QString>

// Which manual a locale reads and how its pictures are laid out.

// "manual/manual-tr.md" (traditional Chinese) for Chinese in the traditional script or
// of Hong Kong or Taiwan; "manual/manual.md" for every other locale.
QString manualAssetFor(const QLocale& locale);

// The width of a manual picture in a view `viewWidth` wide: the width less 104, or half
// of it less 104 for a reference under "images/50/"; never below 0.
int manualPictureWidth(const QString& reference, int viewWidth);

// The resource path of a manual picture: ":/assets/manual/" + the reference; empty for
// a reference that would leave the manual's folder (absolute, "..", a scheme).
QString manualPicturePath(const QString& reference);
