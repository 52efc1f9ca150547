#pragma once

#include <QApplication>
#include <QByteArray>
#include <QtTest>

// Os testes da janela numa tela de notebook (1366 × 768), como o escritório
// usa: o offscreen lê a tela do arquivo `config`, no lugar dos seus 800 × 600.
namespace TelaDoNotebook {

template <class Teste> int rodar(int argc, char** argv, const char* config)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config);
    QApplication app(argc, argv);
    Teste t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace TelaDoNotebook
