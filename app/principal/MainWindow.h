/*
 * Declares the program's top-level window; its constructor builds the whole content.
 */
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
