/*
 * Builds a static page with a picture above a translated notice. It keeps no state of its own; the
 * labels are owned by the page as their parent.
 */
#include "tools/start_page.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "tools/freq_pictures.h"

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StartPage"));
  resize(485, 335);
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("label_icon"));
  picture->setPixmap(QPixmap(freqManagerResource(QStringLiteral("1.png"))));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(picture);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("label"));
  text->setText(
      tr("<html><head/><body><p>All connectable sensors will be shutdown first to avoid frequency "
         "channel conflict.</p></body></html>"));
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text->setWordWrap(true);
  // The stretch lets the notice take the height left under the picture.
  layout->addWidget(text, 1);
}
