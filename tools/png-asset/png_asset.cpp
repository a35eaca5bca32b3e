// Build tool: writes the picture in a file as PNG, pixel for pixel. The client shows some
// shipped pictures from their PNG form, which the toolkit decodes itself, so that showing
// them at start loads no image-format plugin and its libraries.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: png-asset <picture> <out.png>\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "png-asset: %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "png-asset: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
