// planted_race [joined]: a race ThreadSanitizer must report although one of
// its sides runs inside a Qt call: a thread of our own (as the store's is)
// writes a value that window code, called by Qt's event loop, reads without
// anything ordering the two. With "joined" the thread is waited for before
// the event loop starts, and nothing is left to report.
#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <thread>

namespace {

int plantedValue = 0;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool joined = argc > 1 && std::strcmp(argv[1], "joined") == 0;
    std::thread store([] { plantedValue = 1; });
    if (joined)
        store.join();
    QTimer::singleShot(0, &app, [&] {
        const volatile int seen = plantedValue;
        (void)seen;
        app.quit();
    });
    app.exec();
    if (!joined)
        store.join();
    return 0;
}
