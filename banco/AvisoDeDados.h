#pragma once

#include <QObject>

// Avisa as telas de que chegaram dados de outro computador: quem os aplica (a
// rede do escritório) emite, e as listas se atualizam sem saber de onde vieram.
class AvisoDeDados : public QObject
{
    Q_OBJECT

public:
    static AvisoDeDados* instancia();

signals:
    void dadosRecebidos();

private:
    using QObject::QObject;
};
