// O contraste do que é pintado de verdade, no tema padrão e no escuro: caixas de
// marcar apagadas, a dica cinza, o âmbar e o verde de aviso e de situação sobre os
// fundos do tema (na janela e num grupo), numa célula de tabela e num rótulo.
#include "Contraste.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

class TesteContrastePintado : public QObject
{
    Q_OBJECT

    static void conferir(QWidget* w, const QString& oque, const QRect& parte = {})
    {
        const Contraste::Medida m = Contraste::pintado(w, parte);
        QVERIFY2(m.razao >= 4.5,
            qPrintable(QStringLiteral("%1: %2 sobre %3 = %4:1")
                           .arg(oque, m.texto.name(), m.fundo.name())
                           .arg(m.razao, 0, 'f', 2)));
    }

private slots:
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void pintado_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("cor"); // a cor fixa de quem pinta
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")})
            for (const char* cor : {"#b08900", "#2f9e44", "#d64545"})
                QTest::newRow(qPrintable(tema + QLatin1Char(' ') + QLatin1String(cor)))
                    << tema << QString::fromLatin1(cor);
    }

    void pintado()
    {
        QFETCH(QString, tema);
        QFETCH(QString, cor);
        QApplication::setPalette(Temas::paleta(tema));
        QWidget janela;
        auto* v = new QVBoxLayout(&janela);
        auto* grupo = new QGroupBox(QStringLiteral("Grupo"));
        auto* dentro = new QVBoxLayout(grupo);
        auto* apagada = new QCheckBox(QStringLiteral("Opção que não se pode mudar agora"));
        apagada->setEnabled(false);
        auto* dica = new QLabel(QStringLiteral("Uma dica cinza de ajuda"));
        dica->setStyleSheet(QStringLiteral("color: palette(mid);"));
        auto* aviso = new QLabel(Temas::legivelNoHtml(
            QStringLiteral("<span style='color:%1'>Ambiente: <b>TESTE</b></span>").arg(cor),
            janela.palette()));
        auto* noGrupo = new QLabel(Temas::legivelNoHtml(
            QStringLiteral("<span style='color:%1'>As frações ideais somam 99%</span>").arg(cor),
            janela.palette()));
        dentro->addWidget(noGrupo);
        auto* tabela = new QTableWidget(1, 1);
        auto* celula = new QTableWidgetItem(QStringLiteral("Em aberto"));
        celula->setForeground(Temas::legivel(QColor(cor), janela.palette()));
        tabela->setItem(0, 0, celula);
        tabela->setShowGrid(false);
        tabela->horizontalHeader()->hide();
        tabela->verticalHeader()->hide();
        for (QWidget* w : {static_cast<QWidget*>(apagada), static_cast<QWidget*>(dica),
                 static_cast<QWidget*>(aviso), static_cast<QWidget*>(grupo),
                 static_cast<QWidget*>(tabela)})
            v->addWidget(w);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        tabela->clearSelection();
        tabela->setCurrentItem(nullptr);
        QStyleOptionButton opcao;
        opcao.initFrom(apagada);
        opcao.text = apagada->text();
        const QRect texto
            = apagada->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, apagada);
        conferir(apagada, QStringLiteral("caixa apagada"), texto);
        conferir(dica, QStringLiteral("dica"));
        conferir(aviso, QStringLiteral("aviso"));
        conferir(noGrupo, QStringLiteral("aviso no grupo"));
        conferir(tabela->viewport(), QStringLiteral("célula"));
    }
};

QTEST_MAIN(TesteContrastePintado)
#include "tst_contraste_pintado.moc"
