#pragma once

#include <QString>

namespace zep::web {

// What the exchanges with the federation site change on the screen: the
// login window's "Giriş" button while a download runs, the main window's copy
// animation and results view, and the end of the program after an update.
// The main window implements it; the default does nothing, for logic that
// runs without windows.
class Surface {
public:
    struct ButtonLook {
        int width = 0;
        QString caption;
    };

    virtual ~Surface() = default;
    virtual ButtonLook enterButton() const { return {}; }
    virtual void setEnterButton(const ButtonLook&) {}
    virtual void setAnimation(bool running) { (void)running; }
    virtual void bringResultsForward() {}
    virtual void endProgram() {}
};

// The look of "Giriş" while the program downloads.
inline const Surface::ButtonLook kWaitingLook{211, QStringLiteral("Lütfen Bekleyiniz")};

}  // namespace zep::web

namespace zep::web {

// Passes everything on to the surface of the moment (the main window once it
// exists), or drops it while there is none.
class SurfaceRelay final : public Surface {
public:
    Surface* target = nullptr;
    ButtonLook enterButton() const override { return target ? target->enterButton() : ButtonLook{}; }
    void setEnterButton(const ButtonLook& look) override
    {
        if (target)
            target->setEnterButton(look);
    }
    void setAnimation(bool running) override
    {
        if (target)
            target->setAnimation(running);
    }
    void bringResultsForward() override
    {
        if (target)
            target->bringResultsForward();
    }
    void endProgram() override
    {
        if (target)
            target->endProgram();
    }
};

}  // namespace zep::web
