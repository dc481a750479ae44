#pragma once
// What a widget draws as text, as a person would read it off the screen: the
// widget is painted onto a device that draws nothing and keeps every text
// item with its font and the box it stands in, so that a test sees whether a
// cell's text was drawn whole, cut to "…", or ran past the cell.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

struct DrawnText {
    QString text;
    QFont font;
    QRectF box;  // the text's advance and line height, in the widget's pixels
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QWidget* widget) : m_size(widget->size()), m_dpi(widget->logicalDpiX()) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return qRound(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM: return qRound(m_size.height() * 25.4 / m_dpi);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // Everything but text draws nothing.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            texts << DrawnText{item.text(), item.font(), m_transform.mapRect(box)};
        }
        Type type() const override { return User; }
        QList<DrawnText> texts;

    private:
        QTransform m_transform;
    };
    QSize m_size;
    int m_dpi;
    mutable Engine m_engine;
};

// Every text the widget and its children draw, in the order they are drawn.
inline QList<DrawnText> DrawnTexts(QWidget* widget)
{
    TextRecorder device(widget);
    widget->render(&device);
    return device.texts();
}
