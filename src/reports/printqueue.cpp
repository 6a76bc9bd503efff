#include "reports/printing.h"

#ifdef ZEP_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace zep::reports {

namespace {

#ifdef ZEP_HAVE_CUPS
// The print service of the system, asked through its own library so that a
// job it does not take is known, with its reason.
class CupsQueue final : public PrintQueue {
public:
    Handed submit(const QString& printer, const QString& pdfFile, const QString& title,
                  const QList<PrintOption>& options, int copies, bool collate) override
    {
        cups_option_t* list = nullptr;
        int count = 0;
        for (const PrintOption& o : options)
            count = cupsAddOption(o.first.constData(), o.second.constData(), count, &list);
        if (copies > 1) {
            count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &list);
            count = cupsAddOption("collate", collate ? "true" : "false", count, &list);
        }
        // A printer's instance ("OFIS/iki-yüz") is a set of settings of the
        // queue named before the slash.
        const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
        const QByteArray file = pdfFile.toLocal8Bit();
        const QByteArray name = title.toUtf8();
        Handed h;
        h.job = cupsPrintFile(queue.constData(), file.constData(), name.constData(), count, list);
        if (h.job <= 0)
            h.error = QString::fromUtf8(cupsLastErrorString());
        cupsFreeOptions(count, list);
        return h;
    }
};
#else
class NoQueue final : public PrintQueue {
public:
    Handed submit(const QString&, const QString&, const QString&, const QList<PrintOption>&, int, bool) override
    {
        return {0, QStringLiteral("Bu kurulumda yazdırma hizmetine bağlanılamıyor.")};
    }
};
#endif

}  // namespace

std::unique_ptr<PrintQueue> systemPrintQueue()
{
#ifdef ZEP_HAVE_CUPS
    return std::make_unique<CupsQueue>();
#else
    return std::make_unique<NoQueue>();
#endif
}

}  // namespace zep::reports
