#pragma once

#include "support/files.h"
#include "web/surface.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// What the exchange tests share: a surface that records what the exchanges
// did to the screen, and records files as the federation sends them.
namespace zep::test {

class RecordingSurface final : public web::Surface {
public:
    ButtonLook look{90, QStringLiteral("Giriş")};
    QList<ButtonLook> looks;  // every look set, in order
    bool animating = false;
    int animationStarts = 0;
    int broughtForward = 0;
    int ended = 0;

    ButtonLook enterButton() const override { return look; }
    void setEnterButton(const ButtonLook& l) override
    {
        look = l;
        looks.append(l);
    }
    void setAnimation(bool running) override
    {
        animating = running;
        if (running)
            ++animationStarts;
    }
    void bringResultsForward() override { ++broughtForward; }
    void endProgram() override { ++ended; }
};

// A federation row of C_MUSTERI.
QVariantMap fedRow(const QString& adi, const QString& soyadi, const QVariant& terfi, const QString& sicil = {},
                   const QString& belt = {});

// The bytes of a records file (a database of the club schema) holding these
// rows of C_MUSTERI, made in the folder under a scratch name.
QByteArray recordsFileBytes(const QString& folder, const QList<QVariantMap>& rows);

}  // namespace zep::test
