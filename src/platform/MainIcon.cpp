#include "platform/MainIcon.h"

#include <QPixmap>

// Drawn by scripts/make-icon.py.
#include "../../data/pictoval.xpm"

QIcon MainIcon() { return QIcon(QPixmap(MainIconXpm)); }
