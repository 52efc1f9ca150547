// O contraste do que é pintado de verdade, no tema padrão e no escuro: caixas de
// marcar apagadas, a dica cinza, o âmbar e o verde de aviso e de situação sobre os
// fundos do tema (na janela e num grupo), numa célula de tabela e num rótulo; e,
// num diálogo e na página de uma aba, os apagados e cada tom de situação.
#include "Contraste.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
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

    void noDialogo_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("onde"); // "corpo", "grupo" ou "aba"
        QTest::addColumn<QString>("oque");
        const QStringList coisas
            = {QStringLiteral("caixa apagada"), QStringLiteral("opção apagada"),
                QStringLiteral("botão apagado"), QStringLiteral("botão padrão apagado"),
                QStringLiteral("dica"), QStringLiteral("rótulo apagado"), QStringLiteral("verde"),
                QStringLiteral("âmbar"), QStringLiteral("vermelho"), QStringLiteral("cinza"),
                QStringLiteral("azul"), QStringLiteral("laranja"), QStringLiteral("célula âmbar"),
                QStringLiteral("célula cinza")};
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")})
            for (const char* onde : {"corpo", "grupo", "aba"})
                for (const QString& oque : coisas)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(tema, onde, oque)))
                        << tema << QString::fromLatin1(onde) << oque;
    }

    // Cada coisa sozinha no seu lugar: o fundo mais frequente é o de onde ela está.
    void noDialogo()
    {
        QFETCH(QString, tema);
        QFETCH(QString, onde);
        QFETCH(QString, oque);
        QApplication::setPalette(Temas::paleta(tema));
        const QHash<QString, Temas::Tom> tons = {{QStringLiteral("verde"), Temas::Tom::Verde},
            {QStringLiteral("âmbar"), Temas::Tom::Ambar},
            {QStringLiteral("vermelho"), Temas::Tom::Vermelho},
            {QStringLiteral("cinza"), Temas::Tom::Cinza},
            {QStringLiteral("azul"), Temas::Tom::Azul},
            {QStringLiteral("laranja"), Temas::Tom::Laranja}};

        QDialog dialogo;
        auto* v = new QVBoxLayout(&dialogo);
        QVBoxLayout* dentro = v;
        if (onde == QLatin1String("grupo")) {
            auto* grupo = new QGroupBox(QStringLiteral("Grupo"));
            dentro = new QVBoxLayout(grupo);
            v->addWidget(grupo);
        } else if (onde == QLatin1String("aba")) {
            auto* abas = new QTabWidget;
            auto* pagina = new QWidget;
            dentro = new QVBoxLayout(pagina);
            abas->addTab(pagina, QStringLiteral("Dados"));
            v->addWidget(abas);
        }
        QWidget* medido = nullptr;
        QRect parte;
        if (oque == QLatin1String("caixa apagada") || oque == QLatin1String("opção apagada")) {
            QAbstractButton* b = oque == QLatin1String("caixa apagada")
                ? static_cast<QAbstractButton*>(new QCheckBox(QStringLiteral("Enviar por e-mail")))
                : new QRadioButton(QStringLiteral("Produção"));
            b->setEnabled(false);
            medido = b;
        } else if (oque.startsWith(QLatin1String("botão"))) {
            auto* b = new QPushButton(QStringLiteral("Salvar"));
            b->setDefault(oque == QLatin1String("botão padrão apagado"));
            b->setEnabled(false);
            medido = b;
        } else if (oque == QLatin1String("dica")) {
            auto* l = new QLabel(QStringLiteral("Uma dica cinza de ajuda"));
            l->setStyleSheet(QStringLiteral("color: palette(mid);"));
            medido = l;
        } else if (oque == QLatin1String("rótulo apagado")) {
            auto* l = new QLabel(QStringLiteral("Conta:"));
            l->setEnabled(false);
            medido = l;
        } else if (oque.startsWith(QLatin1String("célula"))) {
            auto* tabela = new QTableWidget(1, 1);
            auto* celula = new QTableWidgetItem(QStringLiteral("Em aberto"));
            celula->setForeground(Temas::tom(
                oque.endsWith(QLatin1String("cinza")) ? Temas::Tom::Cinza : Temas::Tom::Ambar));
            tabela->setItem(0, 0, celula);
            tabela->setShowGrid(false);
            tabela->horizontalHeader()->hide();
            tabela->verticalHeader()->hide();
            dentro->addWidget(tabela);
            medido = tabela->viewport();
        } else {
            // Como as telas escrevem: o tom no HTML e numa folha de estilo.
            auto* l = new QLabel(QStringLiteral("<span style='color:%1'>Ambiente: <b>TESTE</b> "
                                                "— R$ 2.500,00 em aberto</span>")
                                     .arg(Temas::tomNome(tons.value(oque))));
            medido = l;
        }
        if (!medido->parentWidget())
            dentro->addWidget(medido);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        if (auto* b = qobject_cast<QCheckBox*>(medido)) {
            QStyleOptionButton opcao;
            opcao.initFrom(b);
            opcao.text = b->text();
            parte = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, b);
        } else if (auto* r = qobject_cast<QRadioButton*>(medido)) {
            QStyleOptionButton opcao;
            opcao.initFrom(r);
            opcao.text = r->text();
            parte = r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opcao, r);
        } else if (qobject_cast<QPushButton*>(medido)) {
            // O miolo do botão, sem a borda: o fundo é o do botão.
            parte = medido->rect().adjusted(3, 3, -3, -3);
        }
        conferir(medido, oque, parte);
    }
};

QTEST_MAIN(TesteContrastePintado)
#include "tst_contraste_pintado.moc"
