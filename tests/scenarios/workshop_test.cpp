/*
 * Plays the workshop session once and judges its building blocks by the messages they log. One
 * long list fixes the order across the whole session, from the door to the float, and the checks
 * after it cover what an ordered search cannot: exact times, exact counts and messages that must
 * not appear. They all read the log of the same run, so a change to the session's timing can
 * affect several of them at once.
 */
#include "session.hpp"

namespace {

class WorkshopSession : public support::SessionTest {};

TEST_F(WorkshopSession, EveryBlockShowsItsMessagesAndEffectsInOrder) {
    play("workshop");
    playToEnd();
    // A log entry can satisfy only one item, so a text listed three times needs three entries.
    // Other messages may come between, and a failure names the first text not found, which may be
    // present but too early. A block's new message therefore belongs at the point where it is
    // logged.
    EXPECT_TRUE(inOrder({
        "Puerta: abierta", "Evento encontrado y ejecutado: Abrir", "Puerta: cerrada",
        "Evento encontrado y ejecutado: Cerrar", "No se encuentra el evento: abrir",
        "Cesta: entra una pieza", "Cesta: entra una pieza", "Cesta: la mano entra", "Cesta: la mano sale",
        "Cesta: entra una pieza",
        "El evento de entrada de disparador ha alcanzado su límite de ejecuciones para el tag: Pieza",
        "Cesta: completa", "Pulsador: pulsado", "toco el objeto", "Pulsador: la mano se retira",
        "Sensor: la mano llega al objetivo", "Lectura: Distancia: <color=#00FF00>5.00</color> cm",
        "Sensor: la mano se aleja del objetivo", "Cartel: el usuario aparta la vista",
        "Cartel: el usuario vuelve a mirarlo",
        "Animación de PanelTitulo: Close", "Animación de PanelTitulo: Open", "PanelTitulo/Titulo: Bienvenido al taller",
        "Opción Continuar: visible", "PanelNormal/Mensaje: Acerca la mano al objetivo", "Opción Aceptar: visible",
        "Posición de PanelNormal: (0.50, 1.20, 2.00)", "Panel normal: el usuario aparta la vista",
        "Panel normal: el usuario vuelve a mirarlo", "Opción Continuar: oculta", "Opción Aceptar: oculta",
        "Narración: primera pausa, pulsa continuar", "Pausado en el segundo 3", "Efectos: terminó el aplauso",
        "Pausado en el segundo 6", "Pausado en el segundo 9", "Locución: empieza", "Locución: terminada, se apaga",
        "Narración: parada",
        "Demostración: pausa automática, pulsa continuar", "Demostración: último paso, se guarda",
        "Fuelle: lleno", "Fuelle: desinflándose", "Peso del globo: 100", "Fuelle: lleno", "Peso del globo: 60",
        "Color de la baldosa: (1.00, 0.00, 0.00, 1.00)", "Maqueta: (0.30, 0.00, 3.00) giro 0 escala 1.00",
        "Maqueta: (0.30, 0.00, 3.00) giro 90 escala 1.50", "Maqueta: (0.00, 0.00, 3.00) giro 0 escala 1.00",
        "Carro: en marcha", "Carro: nueva meta", "Etiqueta: hija de Estante en (-4.00, 1.00, 5.00)",
        "Caja: cayó y vuelve a su sitio", "Carro: llegó", "Duplicados activos: 1", "Lámpara: apagada",
        "Lámpara: encendida", "Viajero: (5.00, 0.00, -5.00)", "Flotador: sube", "Flotador: baja",
    }));
    // The door closes 2.5 s after it opened; the narration pauses at 3 s and 6 s of the clip,
    // which started at 32 s and rested 1 s and 0.5 s in between.
    EXPECT_NEAR(timeOf("Puerta: cerrada") - timeOf("Puerta: abierta"), 2.5, 1e-9);
    // The clip starts at 32 s and reaches its third second at 35 s. A pause can only be noticed on
    // a frame, hence one frame of tolerance plus a little for rounding.
    EXPECT_NEAR(timeOf("Pausado en el segundo 3"), 35.0, 1.0 / 64 + 1e-9);
    EXPECT_NEAR(timeOf("Pausado en el segundo 6"), 39.0, 1.0 / 64 + 1e-9);
    EXPECT_EQ(countLog("Cesta: entra una pieza"), 3);  // the fourth piece comes after the limit
    // The applause above reports its end but the bell must not; the ordered list cannot show an
    // absence, so it is counted here.
    EXPECT_EQ(countLog("Efectos: terminó la campana"), 0);
    // The reset: three sliders were away from rest, then the closing notification.
    EXPECT_EQ(countLog("Propiedades de la maqueta configuradas. Ejecutando acciones personalizadas..."), 7);
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    // The session is expected to raise exactly one warning, so the list is counted instead of
    // required to be empty; a new warning fails the test even when the messages above are in
    // order.
    EXPECT_EQ(logTexts(engine::log::Level::Warning).size(), 1u);
}

}  // namespace
