#pragma once

// A tela que mostra o relatório inclui <QWidget>; este não.
#include <QtWidgets/QLabel>
