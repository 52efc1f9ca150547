#include "Simulador.h"
#include "SimuladorSozinho.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

// vindara-simulador [--porta N] [--porta-tls N] [--porta-credito N] [--dados PASTA]
// [--ambiente ARQUIVO]:
// os serviços de fora em 127.0.0.1, para experimentar o programa numa máquina
// só (scripts/executar --simulador). A NFS-e nacional fica na escuta TLS, que
// exige o A1 de teste da pasta de dados; o birô de crédito, noutra escuta TLS
// que não pede certificado do cliente; ARQUIVO recebe, quando tudo já está
// ouvindo, as variáveis que apontam o programa para cá ("NOME=valor").
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto opcao = [&args](const char* nome, const QString& padrao) {
        const int i = args.indexOf(QLatin1String(nome));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : padrao;
    };
    const quint16 porta = quint16(opcao("--porta", QStringLiteral("8765")).toUInt());
    const quint16 portaTls
        = quint16(opcao("--porta-tls", QString::number(porta ? porta + 1 : 0)).toUInt());
    const quint16 portaCredito
        = quint16(opcao("--porta-credito", QString::number(porta ? porta + 2 : 0)).toUInt());
    const QString pasta = opcao("--dados",
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/vindara-simulador"));
    QTextStream saida(stdout);
    QTextStream erros(stderr);

    SimuladorSozinho::Montagem m;
    QString erro;
    if (!SimuladorSozinho::preparar(pasta, &m, &erro)) {
        erros << "Simulador: " << erro << Qt::endl;
        return 1;
    }
    Simulador sim;
    SimuladorSozinho::provisionar(sim, m.idSistema, m.token);
    // O birô numa instância própria: a escuta TLS dela não pede certificado.
    Simulador credito;
    SimuladorSozinho::provisionarCredito(credito, m);
    if (sim.iniciar(porta) == 0 || sim.iniciarTls(m.tls, portaTls) == 0
        || credito.iniciarTls(m.tlsCredito, portaCredito) == 0)
        return 1;
    saida << "Simulador ouvindo em " << sim.url() << Qt::endl
          << "NFS-e nacional (TLS, exige o certificado do cliente) em " << sim.urlTls()
          << "/nfse-nacional" << Qt::endl
          << "Birô de crédito (TLS) em " << credito.urlTls()
          << "/credito (senhas dos operadores em " << m.arquivoSenhasCredito << ")" << Qt::endl
          << "Certificado A1 de teste: " << m.clientePfx << Qt::endl
          << "Senha do certificado: em " << m.arquivoSenha << Qt::endl
          << "AC de teste: " << m.ac << Qt::endl
          << "Escritório de teste: ID Sistema " << m.idSistema << " (token em " << m.pasta
          << "/escritorio.txt)" << Qt::endl;

    const QString arquivoAmbiente = opcao("--ambiente", QString());
    if (!arquivoAmbiente.isEmpty()) {
        QSaveFile f(arquivoAmbiente);
        const QByteArray texto = SimuladorSozinho::ambiente(sim, credito, m).toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit()) {
            erros << "Simulador: não gravou " << arquivoAmbiente << Qt::endl;
            return 1;
        }
    }
    return app.exec();
}
