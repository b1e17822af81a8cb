#pragma once

#include <QLabel>

// A label that shows a caption followed by a path. Its text stays whole; what is drawn is cut in the
// middle of the path's folders when it does not fit, so that the caption and the file's name stay in
// view, and only then in the middle of the name. The whole text is its tooltip and accessible
// description; the tooltip shows while the label is disabled too.
class PathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PathLabel(const QString &caption, QWidget *parent = nullptr);

    void setPath(const QString &path);
    // What is drawn for a width of `width` pixels.
    [[nodiscard]] QString shownText(int width) const;
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QRect textRoom() const;

    const QString m_caption;
    QString m_path;
};
