#pragma once

#include <QtWidgets/QMenu>
