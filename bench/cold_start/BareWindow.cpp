// The floor of the cold start: a Qt Widgets program that shows one window of the given client
// size and prints "bare window: painted" once its first paint has been handed to the screen,
// measured as the client's ready line is (posted behind the paint).
//
// Usage: bench_cold_start_window <width> <height>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (reported_) return;
    reported_ = true;
    QMetaObject::invokeMethod(
        this,
        [] {
          std::puts("bare window: painted");
          std::fflush(stdout);
        },
        Qt::QueuedConnection);
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <width> <height>\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  BareWindow window;
  window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
  window.show();
  return application.exec();
}
