#pragma once

#include "Apoio.h"
#include "Caixas.h"
#include "Usuarios.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

// O que os testes das telas dos anúncios montam: anúncios em cada situação,
// imóveis alugados, usuários por nível e o navegador que anota endereços.
namespace ApoioTelasAnuncios {

class Navegador : public QObject
{
    Q_OBJECT
public:
    Navegador()
    {
        for (const char* e : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(e), this, "abrir");
    }
    ~Navegador() override
    {
        for (const char* e : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(e));
    }
    QList<QUrl> abertos;
public slots:
    void abrir(const QUrl& url) { abertos << url; }
};

struct Situacao
{
    QString situacao = QStringLiteral("rascunho");
    QString servidor;
    bool noPortal = false;
    QString alterado = QStringLiteral("2026-01-01 10:00:00");
    QString enviado;
    QString codigo;
    QString url;
    QString titulo = QStringLiteral("Apartamento no Centro");
};

inline bool anuncio(qint64 idImovel, const Situacao& s)
{
    return Apoio::sql(
        QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, situacao_servidor, no_portal, "
                       "alterado_em, enviado_em, codigo, url, titulo, tipo, finalidade, negocio, "
                       "valor_aluguel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'apartamento', "
                       "'residencial', 'aluguel', 1500)"),
        {idImovel, s.situacao, s.servidor, s.noPortal ? 1 : 0, s.alterado, s.enviado, s.codigo,
            s.url, s.titulo});
}

// Um contrato ativo com um locatário: o imóvel fica "Alugado para ...".
inline bool alugar(qint64 idImovel, const QString& nome = QStringLiteral("Ana Inquilina"))
{
    const qint64 id = 700 + idImovel;
    return Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, ?)"), {id, nome})
        && Apoio::sql(
            QStringLiteral("INSERT INTO contratos (id, id_imovel, situacao) VALUES (?, ?, "
                           "'ativo')"),
            {id, idImovel})
        && Apoio::sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                                     "VALUES (?, ?, 'locatario')"),
            {id, id});
}

// O aviso de quando não deu para ver se o imóvel está alugado: nada foi ao site.
inline bool avisoDaLocacaoNaoLida(const Caixas::Pedido& p)
{
    return p.icone == QMessageBox::Warning
        && p.texto.startsWith(QStringLiteral("Não foi possível ver se o imóvel está alugado; o "
                                             "anúncio não foi publicado."));
}

inline Usuarios::Usuario usuario(int nivel, bool publicar)
{
    Usuarios::Usuario u;
    u.id = 42;
    u.login = QStringLiteral("maria");
    u.nome = QStringLiteral("Maria");
    u.publicar_anuncios = publicar;
    u.permissoes.insert(QStringLiteral("anuncios"), nivel);
    return u;
}

} // namespace ApoioTelasAnuncios
