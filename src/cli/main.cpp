// vorenctl: the board from the command line. No window, no display.
#include "cli.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorenctl"));
    return cli::run(QCoreApplication::arguments());
}
