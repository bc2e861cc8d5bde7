// Opens one port with the link and prints what happened: "opened", or the
// refusal's whole text. The link test runs it as another (unprivileged) user,
// since only a process of its own can be refused the way a user is.
//   link_opener <device>     exit 0 opened, 1 refused, 2 anything else
#include "link.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: link_opener <device>\n", stderr);
        return 2;
    }
    vlink::Link link;
    try {
        link.open(QString::fromLocal8Bit(argv[1]));
    } catch (const vlink::Busy& e) {
        std::fputs(e.what(), stdout);
        return 1;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stdout);
        return 2;
    }
    link.close();
    std::fputs("opened", stdout);
    return 0;
}
