/*
 * Scans the raw arguments from left to right for a help or version request and prints the answer
 * to the first one found, so that "-v --help" gives the version; arguments it does not know are
 * passed over without complaint.
 */
#include "app/commandline.h"

#include "web/update.h"

#include <QTextStream>
#include <cstring>

namespace zep::app {

namespace {

const char* const kHelp =
    "Kullanım: zep [--root KLASÖR] [Qt seçenekleri]\n"
    "Zorvan Federasyonu sporcu bilgi ve sicil programı.\n"
    "\n"
    "  --root KLASÖR   C sürücüsünün bu bilgisayardaki klasörü (program klasörü\n"
    "                  KLASÖR/CO/TRN_PROG); verilmezse $ZEP_ROOT, o da yoksa\n"
    "                  ~/.local/share/zep/C\n"
    "  -h, --help      bu yardımı yazar\n"
    "  -v, --version   programın sürümünü yazar\n"
    "\n"
    "Qt'nin kendi seçenekleri de geçerlidir (örneğin -platform offscreen).\n";

}  // namespace

std::optional<int> answerWithoutDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The value of --root may itself look like an option.
        if (std::strcmp(a, "--root") == 0) {
            // With "--root --help" the second word is a folder name and the program starts as
            // usual. A --root that comes last moves i past the end, which just finishes the loop.
            ++i;
            continue;
        }
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "-?") == 0) {
            QTextStream(stdout) << QString::fromUtf8(kHelp);
            return 0;
        }
        if (std::strcmp(a, "-v") == 0 || std::strcmp(a, "--version") == 0) {
            QTextStream(stdout) << "zep " << web::programVersion() << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace zep::app
