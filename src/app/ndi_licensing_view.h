#pragma once

#include <QWidget>

namespace tavorin {

class NoticeCard;

// The NDI® attribution sheet: the trademark notice, what Tavorin uses of the NDI runtime and
// what it does not ship, the terms that govern it, and links to the vendor's sites.
// Read-only; "Done" (or Escape in its sheet) closes it.
class NDILicensingView : public QWidget {
    Q_OBJECT

public:
    explicit NDILicensingView(QWidget* parent = nullptr);

signals:
    void doneRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCards();
    NoticeCard* makeLinksCard();
};

}  // namespace tavorin
