#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Toda imagem que vem de fora (um arquivo que o usuário escolheu, o celular, o
// portal, outro computador do escritório) é lida por aqui: o tamanho que o
// cabeçalho declara é conferido com o limite daquele uso antes de decodificar.
// O limite de memória do leitor do Qt vale para o processo inteiro e nunca é
// mudado: um uso que precisa de imagens maiores pede a leitura já reduzida.
namespace LeitorImagem {

struct Limite
{
    // O maior lado e a maior área (em pixels) que o cabeçalho pode declarar.
    int maiorLado = 0;
    qint64 maximoPixels = 0;
    // Quando maior que 0: a imagem sai com o lado maior até este (o JPEG já é
    // decodificado reduzido, sem passar pelo tamanho cheio na memória).
    int reduzirPara = 0;
};

// Fotos que entram no programa (anúncio, vistoria, celular, portal): até
// 10000 pixels de lado e 32 megapixels, o que o leitor decodifica inteiro.
inline constexpr Limite kFotoNova{10000, 32'000'000, 0};
// Fotos que este programa já preparou (até 1600 pixels de lado) e voltam do
// disco ou de outro computador.
inline constexpr Limite kFotoGuardada{4096, qint64(4096) * 4096, 0};
// A planta do loteamento: guardada com até 4000 pixels de lado, pode vir de um
// arquivo bem maior.
inline constexpr Limite kPlanta{30000, 600'000'000, 4000};
inline constexpr Limite kPlantaGuardada{8192, qint64(8192) * 8192, 0};

enum class Falha { Nenhuma, NaoEImagem, GrandeDemais, Danificada };

struct Lida
{
    QImage imagem;
    Falha falha = Falha::Nenhuma;
    // O tamanho que o cabeçalho declarou (vazio quando nem isso se leu).
    QSize declarado;
    // A frase para o usuário quando não leu.
    QString erro;
};

// `girar`: aplica a orientação que o arquivo grava (fotos de câmera).
Lida ler(const QString& caminho, const Limite& limite, bool girar = true);
Lida lerBytes(const QByteArray& bytes, const Limite& limite, bool girar = true);
Lida lerDispositivo(QIODevice* dispositivo, const Limite& limite, bool girar = true);
// Só o cabeçalho, sem decodificar: uma imagem de pixels conhecida dentro do limite.
Lida conferir(const QByteArray& bytes, const Limite& limite);

} // namespace LeitorImagem
