#include <QIcon>
#include <QPixmap>

#include "platform/Application.h"

// The icon MAINICON, drawn by scripts/make-icon.py.
#include "../../data/pictoval.xpm"

QIcon MainIcon() { return QIcon(QPixmap(MainIconXpm)); }
