#pragma once

#include "core/context.h"

#include <QString>

namespace zep::exam {

// The athletes' photos: one JPEG file a person, "R" + Musteri_Key + ".jpg" in
// the photo folder. No column refers to them; the file is the photo.
class Photos {
public:
    explicit Photos(Context& ctx) : ctx_(ctx) {}

    // The photo folder (logical), worked out each time the exam screen is shown.
    void setFolder(const QString& folder) { folder_ = folder; }
    const QString& folder() const { return folder_; }

    // The host path of a person's photo file.
    QString file(qint64 key) const;
    bool exists(qint64 key) const;

    // "Fotoğraf Ekle": the picker, the size limit, a look in the viewer, the
    // copy into place. False when nothing was tried (no file picked, or one
    // too large); a copy that fails is not reported, the file shows the truth.
    bool add(qint64 key);
    // "Fotoğrafı Göster".
    void show(qint64 key);
    // "Fotoğrafı Sil", after the question; false when the user said no.
    bool remove(qint64 key);

private:
    Context& ctx_;
    QString folder_;
};

}  // namespace zep::exam
