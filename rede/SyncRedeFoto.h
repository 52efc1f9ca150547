#pragma once

#include "SyncRede.h"

// As fotos do banco: a cópia sem os segredos deste computador, cifrada com a
// chave dos dados, a foto do dia do responsável e a aplicação da foto da rede
// num só passo.
class SyncRedeFoto
{
public:
    explicit SyncRedeFoto(SyncRede& rede);

    void mandarFoto(qint64 ateSeq, SyncRede::Fim fim);
    void depoisDosArquivos(SyncRede::FimDepois fim);
    void baixarEAplicarFoto(SyncRede::FimFoto fim);
    void aplicarFoto(int status, const QByteArray& corpo, const QJsonObject& json,
        const QString& erro, qint64 ateSeq, const QString& sha256, SyncRede::FimFoto fim);
    // As colunas da tabela no esquema; `ok` falso (com o erro) quando não foram lidas.
    static QStringList colunasComuns(
        QSqlDatabase db, const QString& esquema, const QString& tabela, bool* ok, QString* erro);
    static QString arquivoDeTrabalho();

private:
    void mandarFotoPronta(const QByteArray& corpo, qint64 ateSeq, SyncRede::Fim fim);

    SyncRede& m_rede;
};
