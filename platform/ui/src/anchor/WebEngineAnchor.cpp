// Bare Qt WebEngine for the web view's benchmark (ui/WebEngineAnchor.h).
#include "ui/WebEngineAnchor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace plat::ui {

// Loads the page, then calls the named function the given number of times, each time waiting for
// its answer, and returns the total in milliseconds, or -1 if the page doesn't load. It needs a
// running application.
double AnchorPageCallsMillis(const std::string& html, const std::string& function, const std::string& argument,
                             int calls) {
  // Declared outside the inner block so that the page is destroyed before its profile, as Qt
  // WebEngine requires.
  QWebEngineProfile profile;
  double millis = -1;
  {
    QWebEnginePage page(&profile);
    QEventLoop loading;
    bool loaded = false;
    // Connected before the content is set, so the signal that ends the loop can't be missed.
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
      loaded = ok;
      loading.quit();
    });
    page.setHtml(QString::fromStdString(html), QUrl(QStringLiteral("about:blank")));
    loading.exec();
    if (loaded) {
      // The argument as a JavaScript string, as a caller writes it.
      const QByteArray literal =
          QJsonDocument(QJsonArray{QString::fromStdString(argument)}).toJson(QJsonDocument::Compact);
      // The argument was written as a one-element JSON array so that quotes, backslashes and line
      // ends are escaped; cutting off the first and last character leaves the string literal. The
      // argument a"b becomes ["a\"b"], and the call f("a\"b").
      const QString script =
          QString::fromStdString(function) + u'(' + QString::fromUtf8(literal.mid(1, literal.size() - 2)) + u')';
      QElapsedTimer timer;
      timer.start();
      for (int i = 0; i < calls; ++i) {
        // runJavaScript answers later through its callback, so a loop of its own waits for each
        // call. The calls run one after another, and the sum is made of full round trips.
        QEventLoop answered;
        QString result;
        page.runJavaScript(script, [&](const QVariant& value) {
          result = value.toString();
          answered.quit();
        });
        answered.exec();
      }
      millis = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
  }
  return millis;
}

}  // namespace plat::ui
