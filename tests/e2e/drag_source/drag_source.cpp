// A window that drags files for end-to-end runs: pressing the mouse in it starts an XDND drag of
// the files named on its command line.
//
//   drag_source FILE...   a 120x120 window titled "drag-source" at the screen's top left + 200
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> files)
        : files_(std::move(files))
    {
        setWindowTitle(QStringLiteral("drag-source"));
        setGeometry(200, 200, 120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(files_);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> files_;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> files;
    for (int i = 1; i < argc; ++i)
        files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(files);
    source.show();
    return app.exec();
}
