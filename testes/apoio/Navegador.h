#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Fica no lugar do navegador (QDesktopServices::setUrlHandler): só anota o que
// iria abrir.
class Navegador : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> abertos;
public slots:
    void abrir(const QUrl& url) { abertos << url; }
};
