#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tavorin {

// The picture of an open preview: the newest picture of a source or an output, fitted into
// the preview's box, or a placeholder text while there is none. It follows new frames
// (`frameArrived`) at up to 15 pictures a second, only while it is shown: a hidden or
// minimised preview takes nothing and catches up when shown again. Each picture shown costs
// at most one scaled copy; a picture that did not change costs none.
class LivePreview : public QWidget {
    Q_OBJECT

public:
    using Picture = std::function<QImage()>;

    static constexpr int kHeight = 160;
    static constexpr int kMinimumIntervalMs = 1000 / 15;

    LivePreview(Picture picture, QString placeholder, QWidget* parent = nullptr);

    // New frames are there: the preview shows the newest now, or at the end of the present
    // interval when it showed one less than 1/15 s ago.
    void frameArrived();

    // The size of the picture shown before fitting (none without a picture).
    QSize pictureSize() const { return pictureSize_; }
    bool hasPicture() const { return !shown_.isNull(); }
    // How many scaled copies the preview has made so far.
    int scaledCopies() const { return scaledCopies_; }
    // How many pictures it has taken from its source so far.
    int picturesTaken() const { return picturesTaken_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The preview got its first picture, or lost its picture.
    void hasPictureChanged(bool hasPicture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isShowing() const;
    void showNewest();
    QSize box() const;

    Picture picture_;
    QString placeholder_;
    QTimer interval_;
    bool pending_ = false;
    QImage shown_;
    qint64 shownKey_ = 0;
    QSize shownBox_;
    QSize pictureSize_;
    int scaledCopies_ = 0;
    int picturesTaken_ = 0;
};

}  // namespace tavorin
