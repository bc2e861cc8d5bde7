<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>app::App</name>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>No serial ports found. Plug the board in and rescan.</source>
        <translation>Keine seriellen Anschlüsse gefunden. Schließen Sie das Board an und suchen Sie erneut.</translation>
    </message>
    <message>
        <source>1 VOREN board found.</source>
        <translation>1 VOREN-Board gefunden.</translation>
    </message>
    <message>
        <source>%1 VOREN boards found.</source>
        <translation>%1 VOREN-Boards gefunden.</translation>
    </message>
    <message>
        <source>No VOREN board recognised — pick a port by hand if you know it.</source>
        <translation>Kein VOREN-Board erkannt — wählen Sie den Anschluss von Hand, wenn Sie ihn kennen.</translation>
    </message>
    <message>
        <source>Updating the board</source>
        <translation>Board wird aktualisiert</translation>
    </message>
    <message>
        <source>No board</source>
        <translation>Kein Board</translation>
    </message>
    <message>
        <source>Choose a port and connect</source>
        <translation>Anschluss wählen und verbinden</translation>
    </message>
    <message>
        <source>Choose a port first</source>
        <translation>Wählen Sie zuerst einen Anschluss</translation>
    </message>
    <message>
        <source>No VOREN board found — plug it in</source>
        <translation>Kein VOREN-Board gefunden — schließen Sie es an</translation>
    </message>
    <message>
        <source>No board connected</source>
        <translation>Kein Board verbunden</translation>
    </message>
    <message>
        <source>Plug the board in over USB: it shows up here by itself. Another serial port can be chosen above and tried with Connect.</source>
        <translation>Schließen Sie das Board über USB an: Es erscheint hier von selbst. Ein anderer serieller Anschluss kann oben gewählt und mit Verbinden versucht werden.</translation>
    </message>
    <message>
        <source>Plug the board in over USB and press Connect. Everything in this window is read from the board itself, so there is nothing to show until one answers.</source>
        <translation>Schließen Sie das Board über USB an und klicken Sie auf Verbinden. Alles in diesem Fenster wird vom Board selbst gelesen, daher gibt es nichts anzuzeigen, bis eines antwortet.</translation>
    </message>
    <message>
        <source>Choose a port first.</source>
        <translation>Wählen Sie zuerst einen Anschluss.</translation>
    </message>
    <message>
        <source>Opening %1…</source>
        <translation>%1 wird geöffnet…</translation>
    </message>
    <message>
        <source>hw %1 · %2 · %3</source>
        <translation>HW %1 · %2 · %3</translation>
    </message>
    <message>
        <source>Newer board</source>
        <translation>Neueres Board</translation>
    </message>
    <message>
        <source>This board speaks control protocol %1; this copy of VOREN Link understands %2.x.

Update the tool before changing anything here.</source>
        <translation>Dieses Board spricht das Steuerprotokoll %1; diese Version von VOREN Link versteht %2.x.

Aktualisieren Sie das Programm, bevor Sie hier etwas ändern.</translation>
    </message>
    <message>
        <source>Protocol %1 is newer than this tool.</source>
        <translation>Protokoll %1 ist neuer als dieses Programm.</translation>
    </message>
    <message>
        <source>Connected to %1.</source>
        <translation>Verbunden mit %1.</translation>
    </message>
    <message>
        <source>The rails are not being held up — a part on the connector may have no 12 V until a game is driving the board.</source>
        <translation>Die Versorgungsschienen werden nicht gehalten — ein Teil am Stecker hat womöglich keine 12 V, bis ein Spiel das Board ansteuert.</translation>
    </message>
    <message>
        <source>Cannot connect</source>
        <translation>Verbindung nicht möglich</translation>
    </message>
    <message>
        <source>Save a support report…</source>
        <translation>Supportbericht speichern…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stops connecting</source>
        <translation>Bricht das Verbinden ab</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Lets the board go and closes its port</source>
        <translation>Gibt das Board frei und schließt seinen Anschluss</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Connects to the board on the chosen port</source>
        <translation>Verbindet mit dem Board am gewählten Anschluss</translation>
    </message>
    <message>
        <source>Connecting cancelled.</source>
        <translation>Verbinden abgebrochen.</translation>
    </message>
    <message>
        <source>Disconnected.</source>
        <translation>Getrennt.</translation>
    </message>
    <message>
        <source>Nothing connected.</source>
        <translation>Nichts verbunden.</translation>
    </message>
    <message>
        <source>Some settings did not write: %1 — do not power down yet.</source>
        <translation>Einige Einstellungen wurden nicht geschrieben: %1 — schalten Sie noch nicht aus.</translation>
    </message>
    <message>
        <source>Saved. The snapshot could not be taken: %1</source>
        <translation>Gespeichert. Der Snapshot konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Saved. A device change needs a restart to bind.</source>
        <translation>Gespeichert. Ein geändertes Teil wird erst nach einem Neustart übernommen.</translation>
    </message>
    <message>
        <source>Saved. Restarting…</source>
        <translation>Gespeichert. Neustart…</translation>
    </message>
    <message>
        <source>Connect a board first</source>
        <translation>Verbinden Sie zuerst ein Board</translation>
    </message>
    <message>
        <source>Close the console session first</source>
        <translation>Schließen Sie zuerst die Konsolensitzung</translation>
    </message>
    <message>
        <source>Save, then restart the board so new parts bind</source>
        <translation>Speichern und dann das Board neu starten, damit neue Teile übernommen werden</translation>
    </message>
    <message>
        <source>Write the whole configuration to the board (Ctrl+S)</source>
        <translation>Die gesamte Konfiguration auf das Board schreiben (Strg+S)</translation>
    </message>
    <message>
        <source>Not saved yet, newest first:</source>
        <translation>Noch nicht gespeichert, neueste zuerst:</translation>
    </message>
    <message numerus="yes">
        <source>%n changes not saved yet</source>
        <translation>
            <numerusform>%n Änderung noch nicht gespeichert</numerusform>
            <numerusform>%n Änderungen noch nicht gespeichert</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing unsaved</source>
        <translation>Alles gespeichert</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Nicht gespeicherte Änderungen</translation>
    </message>
    <message>
        <source>The board has changes that are not saved yet. Save them to the board first?</source>
        <translation>Das Board hat Änderungen, die noch nicht gespeichert sind. Zuerst auf dem Board speichern?</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>Why can&apos;t I connect?</source>
        <translation>Warum kann ich keine Verbindung herstellen?</translation>
    </message>
    <message>
        <source>Copy the serial number</source>
        <translation>Seriennummer kopieren</translation>
    </message>
    <message>
        <source>Connection state</source>
        <translation>Verbindungsstatus</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Serieller Anschluss</translation>
    </message>
    <message>
        <source>The port the board is on</source>
        <translation>Der Anschluss, an dem das Board hängt</translation>
    </message>
    <message>
        <source>Choose a port</source>
        <translation>Anschluss wählen</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>Neu suchen</translation>
    </message>
    <message>
        <source>Look for serial ports again (F5)</source>
        <translation>Erneut nach seriellen Anschlüssen suchen (F5)</translation>
    </message>
    <message>
        <source>Looks for serial ports again (F5)</source>
        <translation>Sucht erneut nach seriellen Anschlüssen (F5)</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>The support report and the message history (F1)</source>
        <translation>Der Supportbericht und der Meldungsverlauf (F1)</translation>
    </message>
    <message>
        <source>Message history</source>
        <translation>Meldungsverlauf</translation>
    </message>
    <message>
        <source>Save and restart</source>
        <translation>Speichern und neu starten</translation>
    </message>
    <message>
        <source>Checks the ports, the permissions, the board&apos;s answer and the settings</source>
        <translation>Prüft die Anschlüsse, die Berechtigungen, die Antwort des Boards und die Einstellungen</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Shows the %1 page (%2)</source>
        <translation>Zeigt die Seite %1 (%2)</translation>
    </message>
</context>
<context>
    <name>app::PortFollow</name>
    <message>
        <source>Reconnected to %1 after its restart.</source>
        <translation>Nach dem Neustart wieder mit %1 verbunden.</translation>
    </message>
    <message>
        <source>Connected to %1 — auto-connect is on.</source>
        <translation>Verbunden mit %1 — automatisches Verbinden ist an.</translation>
    </message>
    <message>
        <source>Waiting for the board to come back from its restart…</source>
        <translation>Warten, bis das Board nach dem Neustart zurück ist…</translation>
    </message>
    <message>
        <source>The board did not come back within %1 s of its restart — plug it in and press Connect.</source>
        <translation>Das Board ist nicht innerhalb von %1 s nach dem Neustart zurückgekommen — schließen Sie es an und klicken Sie auf Verbinden.</translation>
    </message>
</context>
<context>
    <name>app::WhyDialog</name>
    <message>
        <source>Connection checks</source>
        <translation>Verbindungsprüfungen</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copies the checks as text, for a message to support</source>
        <translation>Kopiert die Prüfungen als Text, für eine Nachricht an den Support</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Wird geprüft…</translation>
    </message>
    <message>
        <source>The checks stopped: %1</source>
        <translation>Die Prüfungen wurden abgebrochen: %1</translation>
    </message>
    <message>
        <source>A board can be used.</source>
        <translation>Ein Board kann verwendet werden.</translation>
    </message>
    <message>
        <source>No board can be used yet: do what the first “%1” line says, then press Check again.</source>
        <translation>Noch kann kein Board verwendet werden: Tun Sie, was die erste Zeile „%1“ sagt, und klicken Sie dann auf Erneut prüfen.</translation>
    </message>
</context>
<context>
    <name>ctl</name>
    <message>
        <source>argument %1 carries a separator</source>
        <translation>Argument %1 enthält ein Trennzeichen</translation>
    </message>
    <message>
        <source>request is %1 characters, over the %2 limit</source>
        <translation>Anfrage ist %1 Zeichen lang und überschreitet die Grenze von %2</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
</context>
<context>
    <name>doctor</name>
    <message>
        <source>%1 serial port</source>
        <translation>%1 serieller Anschluss</translation>
    </message>
    <message>
        <source>%1 serial ports</source>
        <translation>%1 serielle Anschlüsse</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>USB ids %1:%2</source>
        <translation>USB-IDs %1:%2</translation>
    </message>
    <message>
        <source>%1 (serial %2)</source>
        <translation>%1 (Seriennummer %2)</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>nichts</translation>
    </message>
    <message>
        <source>Connected to %1 on %2 (serial %3)</source>
        <translation>Verbunden mit %1 an %2 (Seriennummer %3)</translation>
    </message>
    <message>
        <source>plug the board in with a USB cable that carries data (not a charging cable), then look again</source>
        <translation>schließen Sie das Board mit einem USB-Kabel an, das Daten überträgt (kein reines Ladekabel), und prüfen Sie dann erneut</translation>
    </message>
    <message>
        <source>This computer shows no serial port at all</source>
        <translation>Dieser Computer zeigt überhaupt keinen seriellen Anschluss</translation>
    </message>
    <message>
        <source>This computer lists no serial port</source>
        <translation>Dieser Computer führt keinen seriellen Anschluss auf</translation>
    </message>
    <message>
        <source>%1, none of them a VOREN board (%2): %3</source>
        <translation>%1, keiner davon ein VOREN-Board (%2): %3</translation>
    </message>
    <message>
        <source>a VOREN board</source>
        <translation>ein VOREN-Board</translation>
    </message>
    <message>
        <source>%1 VOREN boards</source>
        <translation>%1 VOREN-Boards</translation>
    </message>
    <message>
        <source>%1 VOREN boards are plugged in, and none is chosen: %2</source>
        <translation>%1 VOREN-Boards sind angeschlossen, und keines ist ausgewählt: %2</translation>
    </message>
    <message>
        <source>choose one of them (vorenctl: --port PORT) and look again</source>
        <translation>wählen Sie eines davon aus (vorenctl: --port PORT) und prüfen Sie erneut</translation>
    </message>
    <message>
        <source>Looking at the VOREN board on %1</source>
        <translation>Geprüft wird das VOREN-Board an %1</translation>
    </message>
    <message>
        <source>%1 is not among the ports this computer lists; looking at it anyway</source>
        <translation>%1 ist nicht unter den Anschlüssen, die dieser Computer aufführt; er wird trotzdem geprüft</translation>
    </message>
    <message>
        <source>%1 is a VOREN board&apos;s port by its USB ids</source>
        <translation>%1 ist laut seinen USB-IDs der Anschluss eines VOREN-Boards</translation>
    </message>
    <message>
        <source>%1 (%2) does not have a VOREN board&apos;s %3</source>
        <translation>%1 (%2) hat nicht die %3 eines VOREN-Boards</translation>
    </message>
    <message>
        <source>choose the port listed as a VOREN board, if there is one</source>
        <translation>wählen Sie den Anschluss, der als VOREN-Board aufgeführt ist, falls es einen gibt</translation>
    </message>
    <message>
        <source>Could not look at %1: %2</source>
        <translation>%1 konnte nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>the VOREN udev rule is installed</source>
        <translation>die udev-Regel von VOREN ist installiert</translation>
    </message>
    <message>
        <source>the VOREN udev rule is not installed</source>
        <translation>die udev-Regel von VOREN ist nicht installiert</translation>
    </message>
    <message>
        <source>Running as root, which opens any port: a normal user needs the group %1 to open %2</source>
        <translation>Läuft als root, der jeden Anschluss öffnen darf: Ein normaler Benutzer braucht die Gruppe %1, um %2 zu öffnen</translation>
    </message>
    <message>
        <source>Running as root, which opens any port: a normal user needs the group %1 to open %2, or the udev rule (%3)</source>
        <translation>Läuft als root, der jeden Anschluss öffnen darf: Ein normaler Benutzer braucht die Gruppe %1 oder die udev-Regel (%3), um %2 zu öffnen</translation>
    </message>
    <message>
        <source>run this again as the user who uses VOREN Link</source>
        <translation>führen Sie dies erneut als der Benutzer aus, der VOREN Link verwendet</translation>
    </message>
    <message>
        <source>it is yours</source>
        <translation>er gehört Ihnen</translation>
    </message>
    <message>
        <source>you are in its group %1</source>
        <translation>Sie sind in seiner Gruppe %1</translation>
    </message>
    <message>
        <source>the VOREN udev rule gives it to you</source>
        <translation>die udev-Regel von VOREN weist ihn Ihnen zu</translation>
    </message>
    <message>
        <source>its permissions let everyone open it</source>
        <translation>seine Berechtigungen erlauben jedem, ihn zu öffnen</translation>
    </message>
    <message>
        <source>You may open %1: %2</source>
        <translation>Sie dürfen %1 öffnen: %2</translation>
    </message>
    <message>
        <source>You joined the group %1, which %2 needs, but this login does not have it yet</source>
        <translation>Sie sind der Gruppe %1 beigetreten, die %2 braucht, aber diese Anmeldung hat sie noch nicht</translation>
    </message>
    <message>
        <source>log out and back in (or restart the computer)</source>
        <translation>melden Sie sich ab und wieder an (oder starten Sie den Computer neu)</translation>
    </message>
    <message>
        <source>You may not open %1: only its owner may</source>
        <translation>Sie dürfen %1 nicht öffnen: Nur sein Besitzer darf das</translation>
    </message>
    <message>
        <source>You may not open %1: only its owner may (%2)</source>
        <translation>Sie dürfen %1 nicht öffnen: Nur sein Besitzer darf das (%2)</translation>
    </message>
    <message>
        <source>unplug the board and plug it in again, so the udev rule gives it its group</source>
        <translation>stecken Sie das Board aus und wieder ein, damit die udev-Regel dem Anschluss seine Gruppe zuweist</translation>
    </message>
    <message>
        <source>install VOREN Link&apos;s package, whose udev rule lets you open the board, then plug the board in again</source>
        <translation>installieren Sie das Paket von VOREN Link, dessen udev-Regel Ihnen das Öffnen des Boards erlaubt, und stecken Sie das Board dann erneut ein</translation>
    </message>
    <message>
        <source>You may not open %1: it belongs to the group %2 and you are not in it</source>
        <translation>Sie dürfen %1 nicht öffnen: Er gehört zur Gruppe %2, und Sie sind kein Mitglied</translation>
    </message>
    <message>
        <source>You may not open %1: it belongs to the group %2 and you are not in it (%3)</source>
        <translation>Sie dürfen %1 nicht öffnen: Er gehört zur Gruppe %2, und Sie sind kein Mitglied (%3)</translation>
    </message>
    <message>
        <source>join the group: sudo usermod -aG %1 $USER, then log out and back in</source>
        <translation>treten Sie der Gruppe bei: sudo usermod -aG %1 $USER, und melden Sie sich dann ab und wieder an</translation>
    </message>
    <message>
        <source>%1 opens: no other program holds it</source>
        <translation>%1 lässt sich öffnen: Kein anderes Programm belegt ihn</translation>
    </message>
    <message>
        <source>%1 does not open (the system said: %2)</source>
        <translation>%1 lässt sich nicht öffnen (das System meldete: %2)</translation>
    </message>
    <message>
        <source>unplug the board and plug it in again</source>
        <translation>stecken Sie das Board aus und wieder ein</translation>
    </message>
    <message>
        <source>%1 answers on %2 (serial %3)</source>
        <translation>%1 antwortet an %2 (Seriennummer %3)</translation>
    </message>
    <message>
        <source>Nothing on %1 answered the greeting (%2)</source>
        <translation>Nichts an %1 hat auf die Begrüßung geantwortet (%2)</translation>
    </message>
    <message>
        <source>The board on %1 refused the greeting (%2)</source>
        <translation>Das Board an %1 hat die Begrüßung abgelehnt (%2)</translation>
    </message>
    <message>
        <source>unplug it and plug it in again; if it keeps refusing, start its updater (see Update)</source>
        <translation>stecken Sie es aus und wieder ein; lehnt es weiter ab, starten Sie seinen Updater (siehe Update)</translation>
    </message>
    <message>
        <source>The board speaks control protocol %1; this tool speaks %2</source>
        <translation>Das Board spricht das Steuerprotokoll %1; dieses Programm spricht %2</translation>
    </message>
    <message>
        <source>The board speaks control protocol %1; this copy of VOREN Link understands %2.x</source>
        <translation>Das Board spricht das Steuerprotokoll %1; diese Installation von VOREN Link versteht %2.x</translation>
    </message>
    <message>
        <source>(none given)</source>
        <translation>(keines angegeben)</translation>
    </message>
    <message>
        <source>update VOREN Link before changing anything on the board</source>
        <translation>aktualisieren Sie VOREN Link, bevor Sie etwas am Board ändern</translation>
    </message>
    <message>
        <source>update the board&apos;s firmware (see Update)</source>
        <translation>aktualisieren Sie die Firmware des Boards (siehe Update)</translation>
    </message>
    <message>
        <source>The board runs firmware %1 (the catalogue was not asked)</source>
        <translation>Auf dem Board läuft die Firmware %1 (der Katalog wurde nicht gefragt)</translation>
    </message>
    <message>
        <source>set catalogue in the settings file to an https:// address or a folder</source>
        <translation>setzen Sie catalogue in der Einstellungsdatei auf eine https://-Adresse oder einen Ordner</translation>
    </message>
    <message>
        <source>No answer from %1 within %2 s about the newest firmware; the board runs %3</source>
        <translation>Keine Antwort von %1 innerhalb von %2 s zur neuesten Firmware; auf dem Board läuft %3</translation>
    </message>
    <message>
        <source>check the connection to the network, or try later</source>
        <translation>prüfen Sie die Netzwerkverbindung, oder versuchen Sie es später</translation>
    </message>
    <message>
        <source>%1; the board runs %2</source>
        <translation>%1; auf dem Board läuft %2</translation>
    </message>
    <message>
        <source>The board runs firmware %1; nothing is published at %2 yet</source>
        <translation>Auf dem Board läuft die Firmware %1; unter %2 ist noch nichts veröffentlicht</translation>
    </message>
    <message>
        <source>The board runs firmware %1; the newest release is %2</source>
        <translation>Auf dem Board läuft die Firmware %1; die neueste Version ist %2</translation>
    </message>
    <message>
        <source>update it on the Update page (vorenctl update --latest)</source>
        <translation>aktualisieren Sie sie auf der Seite Update (vorenctl update --latest)</translation>
    </message>
    <message>
        <source>No settings folder on this computer; the defaults are used</source>
        <translation>Kein Einstellungsordner auf diesem Computer; die Standardwerte werden verwendet</translation>
    </message>
    <message>
        <source>No settings file at %1; the defaults are used</source>
        <translation>Keine Einstellungsdatei unter %1; die Standardwerte werden verwendet</translation>
    </message>
    <message>
        <source>%1 cannot be read; the defaults are used</source>
        <translation>%1 kann nicht gelesen werden; die Standardwerte werden verwendet</translation>
    </message>
    <message>
        <source>check that the file is yours and is plain text</source>
        <translation>prüfen Sie, ob die Datei Ihnen gehört und reiner Text ist</translation>
    </message>
    <message>
        <source>%1 holds no setting; the defaults are used</source>
        <translation>%1 enthält keine Einstellung; die Standardwerte werden verwendet</translation>
    </message>
    <message>
        <source>%1: read %2</source>
        <translation>%1: gelesen wurden %2</translation>
    </message>
    <message>
        <source>%1 (did you mean %2?)</source>
        <translation>%1 (meinten Sie %2?)</translation>
    </message>
    <message>
        <source>%1: %2 is a key VOREN Link does not know</source>
        <translation>%1: %2 ist ein Schlüssel, den VOREN Link nicht kennt</translation>
    </message>
    <message>
        <source>%1: %2 is a key VOREN Link does not know; it read %3</source>
        <translation>%1: %2 ist ein Schlüssel, den VOREN Link nicht kennt; gelesen wurden %3</translation>
    </message>
    <message>
        <source>correct the key&apos;s name in the file, or remove it</source>
        <translation>korrigieren Sie den Namen des Schlüssels in der Datei, oder entfernen Sie ihn</translation>
    </message>
    <message>
        <source>%1: keys VOREN Link does not know: %2</source>
        <translation>%1: Schlüssel, die VOREN Link nicht kennt: %2</translation>
    </message>
    <message>
        <source>%1: keys VOREN Link does not know: %2; it read %3</source>
        <translation>%1: Schlüssel, die VOREN Link nicht kennt: %2; gelesen wurden %3</translation>
    </message>
    <message>
        <source>correct their names in the file, or remove them</source>
        <translation>korrigieren Sie ihre Namen in der Datei, oder entfernen Sie sie</translation>
    </message>
    <message>
        <source>The updater drive is looked for by its label %1 on drives A: to Z:; none is there now</source>
        <translation>Das Update-Laufwerk wird anhand seiner Bezeichnung %1 auf den Laufwerken A: bis Z: gesucht; derzeit ist keines da</translation>
    </message>
    <message>
        <source>The settings&apos; drive_base %1 is not a folder</source>
        <translation>drive_base aus den Einstellungen, %1, ist kein Ordner</translation>
    </message>
    <message>
        <source>correct drive_base under [update] in the settings file, or remove it</source>
        <translation>korrigieren Sie drive_base unter [update] in der Einstellungsdatei, oder entfernen Sie den Eintrag</translation>
    </message>
    <message>
        <source>None of the folders where the updater drive appears is there (%1)</source>
        <translation>Keiner der Ordner, in denen das Update-Laufwerk erscheint, ist vorhanden (%1)</translation>
    </message>
    <message>
        <source>set drive_base under [update] in the settings file to where this computer puts USB drives</source>
        <translation>setzen Sie drive_base unter [update] in der Einstellungsdatei auf den Ort, an dem dieser Computer USB-Laufwerke einbindet</translation>
    </message>
    <message>
        <source>The updater drive is looked for in %1; none is there now</source>
        <translation>Das Update-Laufwerk wird in %1 gesucht; derzeit ist keines da</translation>
    </message>
    <message>
        <source>The updater drive is at %1: a board is in its updater, and does not answer as a board until it leaves it</source>
        <translation>Das Update-Laufwerk ist unter %1: Ein Board ist in seinem Updater und antwortet erst wieder als Board, wenn es ihn verlässt</translation>
    </message>
    <message>
        <source>copy a package onto it (see Update), or unplug the board and plug it in again</source>
        <translation>kopieren Sie ein Paket darauf (siehe Update), oder stecken Sie das Board aus und wieder ein</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>warn</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>firmware</name>
    <message>
        <source>Saved the board&apos;s settings and rig to %1 before the update.</source>
        <translation>Einstellungen und Rig des Boards wurden vor dem Update in %1 gesichert.</translation>
    </message>
    <message>
        <source>the answer is not UTF-8 text</source>
        <translation>die Antwort ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>the answer is not JSON: %1</source>
        <translation>die Antwort ist kein JSON: %1</translation>
    </message>
    <message>
        <source>the answer is not a JSON object</source>
        <translation>die Antwort ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>&quot;releases&quot; is not a list</source>
        <translation>&quot;releases&quot; ist keine Liste</translation>
    </message>
    <message>
        <source>a release is not a JSON object</source>
        <translation>eine Version ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>The board is on %1 and this is %2. Firmware only moves forward: the bootloader refuses an older image, and it does so before erasing anything, so nothing is at risk either way.</source>
        <translation>Das Board hat %1, und dies ist %2. Firmware geht nur vorwärts: Der Bootloader lehnt ein älteres Image ab, und zwar bevor er etwas löscht, sodass in keinem Fall etwas gefährdet ist.</translation>
    </message>
    <message>
        <source>older than this board</source>
        <translation>älter als dieses Board</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>Behoben</translation>
    </message>
    <message>
        <source>Known issues</source>
        <translation>Bekannte Probleme</translation>
    </message>
    <message>
        <source>%1 KB · released %2</source>
        <translation>%1 KB · veröffentlicht am %2</translation>
    </message>
    <message>
        <source>got %1 bytes, the site says %2</source>
        <translation>%1 Bytes erhalten, die Website nennt %2</translation>
    </message>
    <message>
        <source>the file does not match the checksum the site publishes</source>
        <translation>die Datei passt nicht zu der Prüfsumme, die die Website veröffentlicht</translation>
    </message>
    <message>
        <source>the catalogue gives no usable address for it</source>
        <translation>der Katalog nennt keine brauchbare Adresse dafür</translation>
    </message>
    <message>
        <source>%1 published, %2 older than this board.</source>
        <translation>%1 veröffentlicht, %2 älter als dieses Board.</translation>
    </message>
    <message>
        <source>%1 release(s) published.</source>
        <translation>%1 Version(en) veröffentlicht.</translation>
    </message>
    <message>
        <source>Choose or download a package first.</source>
        <translation>Wählen Sie zuerst ein Paket aus, oder laden Sie eines herunter.</translation>
    </message>
    <message>
        <source>Save the rig</source>
        <translation>Rig sichern</translation>
    </message>
    <message>
        <source>Restart into the updater</source>
        <translation>Neustart in den Updater</translation>
    </message>
    <message>
        <source>Copy the package</source>
        <translation>Paket kopieren</translation>
    </message>
    <message>
        <source>The board writes it</source>
        <translation>Das Board schreibt es</translation>
    </message>
    <message>
        <source>Connect again</source>
        <translation>Erneut verbinden</translation>
    </message>
    <message>
        <source>The board is back on %1.</source>
        <translation>Das Board ist mit %1 zurück.</translation>
    </message>
    <message>
        <source>The board is back on %1: the version did not change.</source>
        <translation>Das Board ist mit %1 zurück: Die Version hat sich nicht geändert.</translation>
    </message>
    <message>
        <source>Updated from %1 to %2.</source>
        <translation>Von %1 auf %2 aktualisiert.</translation>
    </message>
    <message>
        <source>Another VOREN board answered on %1 (%2); still waiting for the one being updated.</source>
        <translation>Ein anderes VOREN-Board hat an %1 geantwortet (%2); es wird weiter auf das Board gewartet, das aktualisiert wird.</translation>
    </message>
    <message>
        <source>no serial</source>
        <translation>keine Seriennummer</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>no board — the updater drive still works</source>
        <translation>kein Board — das Update-Laufwerk funktioniert trotzdem</translation>
    </message>
    <message>
        <source>updater mounted</source>
        <translation>Update-Laufwerk eingebunden</translation>
    </message>
    <message>
        <source>The updater is already mounted. Copying.</source>
        <translation>Das Update-Laufwerk ist bereits eingebunden. Es wird kopiert.</translation>
    </message>
    <message>
        <source>Connect to the board first, or hold its button while plugging the USB in to reach the updater by hand.</source>
        <translation>Verbinden Sie zuerst das Board, oder halten Sie beim Einstecken des USB-Kabels seinen Knopf gedrückt, um den Updater von Hand zu erreichen.</translation>
    </message>
    <message>
        <source>The update did not start: the rig could not be saved first (%1).</source>
        <translation>Das Update wurde nicht gestartet: Das Rig konnte vorher nicht gesichert werden (%1).</translation>
    </message>
    <message>
        <source>The board refused: %1</source>
        <translation>Das Board hat abgelehnt: %1</translation>
    </message>
    <message>
        <source>restarting into the updater</source>
        <translation>Neustart in den Updater</translation>
    </message>
    <message>
        <source>Asked the board to restart. Its port closes now — that is the update starting.</source>
        <translation>Das Board wurde zum Neustart aufgefordert. Sein Anschluss schließt sich jetzt — so beginnt das Update.</translation>
    </message>
    <message>
        <source>The updater is mounted at %1. Copying the package.</source>
        <translation>Das Update-Laufwerk ist unter %1 eingebunden. Das Paket wird kopiert.</translation>
    </message>
    <message>
        <source>no updater drive</source>
        <translation>kein Update-Laufwerk</translation>
    </message>
    <message>
        <source>No updater drive appeared. Some machines need the board unplugged and plugged back in before they mount it; the package is still chosen, so press Update again once it is there.</source>
        <translation>Es ist kein Update-Laufwerk erschienen. Manche Computer binden es erst ein, nachdem das Board aus- und wieder eingesteckt wurde; das Paket bleibt gewählt, drücken Sie also erneut „Board aktualisieren“, sobald es da ist.</translation>
    </message>
    <message>
        <source>The updater drive never appeared.</source>
        <translation>Das Update-Laufwerk ist nicht erschienen.</translation>
    </message>
    <message>
        <source>The updater drive is not mounted.</source>
        <translation>Das Update-Laufwerk ist nicht eingebunden.</translation>
    </message>
    <message>
        <source>%1 is already on the updater drive — there is nothing to copy. If the board did not restart, INFO.TXT on the drive says why.</source>
        <translation>%1 ist bereits auf dem Update-Laufwerk — es gibt nichts zu kopieren. Falls das Board nicht neu gestartet ist, steht in INFO.TXT auf dem Laufwerk, warum.</translation>
    </message>
    <message>
        <source>copying</source>
        <translation>wird kopiert</translation>
    </message>
    <message>
        <source>Copying %1 onto %2.</source>
        <translation>%1 wird auf %2 kopiert.</translation>
    </message>
    <message>
        <source>copied — the board is verifying</source>
        <translation>kopiert — das Board prüft</translation>
    </message>
    <message>
        <source>Copied. The board checks the signature, writes it and restarts on its own. Waiting for it to come back.</source>
        <translation>Kopiert. Das Board prüft die Signatur, schreibt die Firmware und startet von selbst neu. Es wird gewartet, bis es zurück ist.</translation>
    </message>
    <message>
        <source>Copied. Waiting for the board to come back.</source>
        <translation>Kopiert. Es wird gewartet, bis das Board zurück ist.</translation>
    </message>
    <message>
        <source>copy interrupted</source>
        <translation>Kopieren unterbrochen</translation>
    </message>
    <message>
        <source>The copy did not finish: %1. If the drive disappeared, the board took the file and restarted — wait for it and check the version at the top.</source>
        <translation>Das Kopieren wurde nicht abgeschlossen: %1. Falls das Laufwerk verschwunden ist, hat das Board die Datei übernommen und neu gestartet — warten Sie darauf und prüfen Sie oben die Version.</translation>
    </message>
    <message>
        <source>Could not copy: %1</source>
        <translation>Kopieren fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>board is back</source>
        <translation>Board ist zurück</translation>
    </message>
    <message>
        <source>The board is back. Connecting.</source>
        <translation>Das Board ist zurück. Verbindung wird hergestellt.</translation>
    </message>
    <message>
        <source>board has not come back</source>
        <translation>Board ist nicht zurückgekommen</translation>
    </message>
    <message>
        <source>The board has not reappeared as a serial port. Give it a moment and press Rescan at the top; if the updater drive is still mounted, open INFO.TXT on it to see what the bootloader made of the file.</source>
        <translation>Das Board ist nicht wieder als serieller Anschluss erschienen. Warten Sie einen Moment und drücken Sie oben „Neu suchen“; ist das Update-Laufwerk noch eingebunden, öffnen Sie INFO.TXT darauf, um zu sehen, was der Bootloader aus der Datei gemacht hat.</translation>
    </message>
    <message>
        <source>The board has not come back yet.</source>
        <translation>Das Board ist noch nicht zurück.</translation>
    </message>
    <message>
        <source>the certificate authority file %1 is not there</source>
        <translation>die Datei der Zertifizierungsstelle %1 ist nicht vorhanden</translation>
    </message>
    <message>
        <source>%1 holds no PEM certificate</source>
        <translation>%1 enthält kein PEM-Zertifikat</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the answer is too large for a release list</source>
        <translation>die Antwort ist zu groß für eine Versionsliste</translation>
    </message>
    <message>
        <source>the catalogue names a package outside its folder: %1</source>
        <translation>der Katalog nennt ein Paket außerhalb seines Ordners: %1</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(kein Name)</translation>
    </message>
    <message>
        <source>The catalogue must be an https:// address or a folder: %1</source>
        <translation>Der Katalog muss eine https://-Adresse oder ein Ordner sein: %1</translation>
    </message>
    <message>
        <source>Firmware %1 is available — see Update.</source>
        <translation>Firmware %1 ist verfügbar — siehe Update.</translation>
    </message>
    <message>
        <source>Your board: %1 — newest: %2</source>
        <translation>Ihr Board: %1 — neueste: %2</translation>
    </message>
    <message>
        <source>Your board: %1 — up to date</source>
        <translation>Ihr Board: %1 — aktuell</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the transfer was cancelled</source>
        <translation>die Übertragung wurde abgebrochen</translation>
    </message>
    <message>
        <source>%1 is not an HTTPS address</source>
        <translation>%1 ist keine HTTPS-Adresse</translation>
    </message>
    <message>
        <source>the server answered %1</source>
        <translation>der Server antwortete mit %1</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>That download is not intact: %1.</source>
        <translation>Dieser Download ist nicht intakt: %1.</translation>
    </message>
    <message>
        <source>cannot rename %1 to %2: %3</source>
        <translation>%1 kann nicht in %2 umbenannt werden: %3</translation>
    </message>
    <message>
        <source>%1 is already there</source>
        <translation>%1 ist bereits vorhanden</translation>
    </message>
    <message>
        <source>the copy was cancelled</source>
        <translation>das Kopieren wurde abgebrochen</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes reached %3</source>
        <translation>nur %1 von %2 Bytes sind in %3 angekommen</translation>
    </message>
    <message>
        <source>No answer from %1 — check the connection, or use a file you already have.</source>
        <translation>Keine Antwort von %1 — prüfen Sie die Verbindung, oder verwenden Sie eine Datei, die Sie schon haben.</translation>
    </message>
    <message>
        <source>Could not read the release list: %1</source>
        <translation>Die Versionsliste konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
</context>
<context>
    <name>lamps</name>
    <message>
        <source>Press</source>
        <translation>Drücken</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>Rocker fwd</source>
        <translation>Wippe vor</translation>
    </message>
    <message>
        <source>Rocker back</source>
        <translation>Wippe zurück</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Radio</source>
        <translation>Radio</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>Nav</source>
        <translation>Navi</translation>
    </message>
    <message>
        <source>Tel</source>
        <translation>Tel</translation>
    </message>
    <message>
        <source>Fwd 1</source>
        <translation>Vor 1</translation>
    </message>
    <message>
        <source>Fwd 2</source>
        <translation>Vor 2</translation>
    </message>
    <message>
        <source>Back 1</source>
        <translation>Zurück 1</translation>
    </message>
    <message>
        <source>Back 2</source>
        <translation>Zurück 2</translation>
    </message>
    <message>
        <source>M fwd</source>
        <translation>M vor</translation>
    </message>
    <message>
        <source>M back</source>
        <translation>M zurück</translation>
    </message>
    <message>
        <source>Gate in</source>
        <translation>Gasse rein</translation>
    </message>
    <message>
        <source>Gate out</source>
        <translation>Gasse raus</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Vol-</source>
        <translation>Lautst.-</translation>
    </message>
    <message>
        <source>Vol+</source>
        <translation>Lautst.+</translation>
    </message>
    <message>
        <source>BC</source>
        <translation>BC</translation>
    </message>
    <message>
        <source>Scroll+</source>
        <translation>Scrollen+</translation>
    </message>
    <message>
        <source>Scroll-</source>
        <translation>Scrollen-</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Cruise</source>
        <translation>Tempomat</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Res</source>
        <translation>Res</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>Rock+</source>
        <translation>Wippe+</translation>
    </message>
    <message>
        <source>Rock++</source>
        <translation>Wippe++</translation>
    </message>
    <message>
        <source>Rock-</source>
        <translation>Wippe-</translation>
    </message>
    <message>
        <source>Rock--</source>
        <translation>Wippe--</translation>
    </message>
    <message>
        <source>centre</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>NE</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>E</source>
        <translation>O</translation>
    </message>
    <message>
        <source>SE</source>
        <translation>SO</translation>
    </message>
    <message>
        <source>SW</source>
        <translation>SW</translation>
    </message>
    <message>
        <source>NW</source>
        <translation>NW</translation>
    </message>
    <message>
        <source>Rotary controller</source>
        <translation>Drehsteller</translation>
    </message>
    <message>
        <source>Gear selector</source>
        <translation>Wählhebel</translation>
    </message>
    <message>
        <source>Gearbox, in emulated mode</source>
        <translation>Getriebe, im emulierten Modus</translation>
    </message>
    <message>
        <source>Steering wheel</source>
        <translation>Lenkrad</translation>
    </message>
    <message>
        <source>Gamepad</source>
        <translation>Gamepad</translation>
    </message>
    <message>
        <source>hat %1   ·   axes live</source>
        <translation>Hat-Schalter %1   ·   Achsen live</translation>
    </message>
    <message>
        <source>hat %1   ·   axes parked at centre</source>
        <translation>Hat-Schalter %1   ·   Achsen in Mittelstellung</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
</context>
<context>
    <name>pages</name>
    <message>
        <source>Instrument cluster</source>
        <translation>Kombiinstrument</translation>
    </message>
    <message>
        <source>Rotary controller</source>
        <translation>Drehsteller</translation>
    </message>
    <message>
        <source>Gear selector</source>
        <translation>Wählhebel</translation>
    </message>
    <message>
        <source>Steering wheel</source>
        <translation>Lenkrad</translation>
    </message>
    <message>
        <source>your dashboard&apos;s menus</source>
        <translation>die Menüs Ihres Armaturenbretts</translation>
    </message>
    <message>
        <source>volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>mute</source>
        <translation>Stummschaltung</translation>
    </message>
    <message>
        <source>track skip</source>
        <translation>Titelwechsel</translation>
    </message>
    <message>
        <source>play / pause</source>
        <translation>Wiedergabe / Pause</translation>
    </message>
    <message>
        <source>scrolling, while nothing is running</source>
        <translation>Blättern, solange nichts läuft</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
</context>
<context>
    <name>pages::AddForm</name>
    <message>
        <source>+   Add a part</source>
        <translation>+   Teil hinzufügen</translation>
    </message>
    <message>
        <source>Analog input</source>
        <translation>Analogeingang</translation>
    </message>
    <message>
        <source>Signal output</source>
        <translation>Signalausgang</translation>
    </message>
    <message>
        <source>Shift light</source>
        <translation>Schaltanzeige</translation>
    </message>
    <message>
        <source>WHAT IS ON THE PIN</source>
        <translation>WAS AM PIN HÄNGT</translation>
    </message>
    <message>
        <source>Pedal — rest at one end</source>
        <translation>Pedal — Ruhestellung an einem Ende</translation>
    </message>
    <message>
        <source>Stick — rest in the middle</source>
        <translation>Stick — Ruhestellung in der Mitte</translation>
    </message>
    <message>
        <source>WHAT IT DRIVES</source>
        <translation>WAS ER ANSTEUERT</translation>
    </message>
    <message>
        <source>Servo gauge — the pulse width is the signal</source>
        <translation>Servo-Anzeige — die Pulsbreite ist das Signal</translation>
    </message>
    <message>
        <source>PWM gauge — the duty is the signal</source>
        <translation>PWM-Anzeige — das Tastverhältnis ist das Signal</translation>
    </message>
    <message>
        <source>WHAT IT IS</source>
        <translation>WAS ES IST</translation>
    </message>
    <message>
        <source>LED strip</source>
        <translation>LED-Streifen</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>ART</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>Teil</translation>
    </message>
    <message>
        <source>What is fitted</source>
        <translation>Was eingebaut ist</translation>
    </message>
    <message>
        <source>Connector pin</source>
        <translation>Steckerpin</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Every kind is already fitted</source>
        <translation>Jede Art ist schon eingebaut</translation>
    </message>
    <message>
        <source>PAIR</source>
        <translation>PAAR</translation>
    </message>
    <message>
        <source>WHICH ONE</source>
        <translation>WELCHES</translation>
    </message>
    <message>
        <source>%1  (id %2)</source>
        <translation>%1  (ID %2)</translation>
    </message>
    <message>
        <source>Analog in %1</source>
        <translation>Analogeingang %1</translation>
    </message>
    <message>
        <source>Signal out %1</source>
        <translation>Signalausgang %1</translation>
    </message>
    <message>
        <source>WHICH PIN</source>
        <translation>WELCHER PIN</translation>
    </message>
    <message>
        <source>Pick which one you have.</source>
        <translation>Wählen Sie, welches Sie haben.</translation>
    </message>
    <message>
        <source>Analog in %1 fitted as a stick.</source>
        <translation>Analogeingang %1 als Stick eingebaut.</translation>
    </message>
    <message>
        <source>Analog in %1 fitted as a pedal.</source>
        <translation>Analogeingang %1 als Pedal eingebaut.</translation>
    </message>
    <message>
        <source>Signal out %1 fitted as a servo output. Set what it follows, then Save.</source>
        <translation>Signalausgang %1 als Servo-Ausgang eingebaut. Legen Sie fest, welchem Wert er folgt, und speichern Sie dann.</translation>
    </message>
    <message>
        <source>Signal out %1 fitted as a PWM output. Set what it follows, then Save.</source>
        <translation>Signalausgang %1 als PWM-Ausgang eingebaut. Legen Sie fest, welchem Wert er folgt, und speichern Sie dann.</translation>
    </message>
    <message>
        <source>Shift light fitted, 8 LEDs. Set the real length, then Save.</source>
        <translation>Schaltanzeige eingebaut, 8 LEDs. Stellen Sie die echte Länge ein und speichern Sie dann.</translation>
    </message>
</context>
<context>
    <name>pages::ConsolePage</name>
    <message>
        <source>Service console</source>
        <translation>Servicekonsole</translation>
    </message>
    <message>
        <source>While this is open the board gives its whole port to the shell, so the other tabs cannot reach it. Close the session to get them back.</source>
        <translation>Solange sie geöffnet ist, überlässt das Board seinen ganzen Anschluss der Shell, und die anderen Seiten erreichen es nicht. Schließen Sie die Sitzung, damit sie es wieder erreichen.</translation>
    </message>
    <message>
        <source>Open session</source>
        <translation>Sitzung öffnen</translation>
    </message>
    <message>
        <source>Close session</source>
        <translation>Sitzung schließen</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message>
        <source>Type `help` for the list, or `help &lt;command&gt;` for what one of them will do to the hardware.</source>
        <translation>Geben Sie `help` für die Liste ein oder `help &lt;Befehl&gt;` dafür, was ein Befehl mit der Hardware macht.</translation>
    </message>
    <message>
        <source>Click the window and type. Arrows walk the board&apos;s own history, Tab completes a command, Ctrl+U clears the line — all of it happens on the board. F6 (Shift+F6) takes the keyboard on to the window.</source>
        <translation>Klicken Sie in das Fenster und tippen Sie. Die Pfeiltasten blättern im Verlauf des Boards, Tab vervollständigt einen Befehl, Strg+U leert die Zeile — all das geschieht auf dem Board. F6 (Umschalt+F6) gibt die Tastatur an das Fenster weiter.</translation>
    </message>
    <message>
        <source>Save session…</source>
        <translation>Sitzung speichern…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Connect to a board first.</source>
        <translation>Verbinden Sie zuerst ein Board.</translation>
    </message>
    <message>
        <source>opening — waiting for the board&apos;s answers</source>
        <translation>wird geöffnet — wartet auf die Antworten des Boards</translation>
    </message>
    <message>
        <source>open — the other tabs are waiting</source>
        <translation>offen — die anderen Seiten warten</translation>
    </message>
    <message>
        <source>The console has the port.</source>
        <translation>Die Konsole hat den Anschluss.</translation>
    </message>
    <message>
        <source>The port is back.</source>
        <translation>Der Anschluss ist wieder verfügbar.</translation>
    </message>
    <message>
        <source>Pasted only the first 4 KB of the clipboard&apos;s text.</source>
        <translation>Nur die ersten 4 KB des Textes aus der Zwischenablage eingefügt.</translation>
    </message>
    <message>
        <source>Save session</source>
        <translation>Sitzung speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>Could not save the session — %1.</source>
        <translation>Die Sitzung konnte nicht gespeichert werden — %1.</translation>
    </message>
    <message>
        <source>Saved the session to %1.</source>
        <translation>Sitzung in %1 gespeichert.</translation>
    </message>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
</context>
<context>
    <name>pages::DevicesPage</name>
    <message>
        <source>Nothing fitted. Add the parts you have below.</source>
        <translation>Nichts eingebaut. Fügen Sie unten die Teile hinzu, die Sie haben.</translation>
    </message>
    <message>
        <source>Your parts are from two different cars, so they are on the two different pairs — one each. A message id means whatever the maker who chose it says it means, and the two sets overlap, so a pair each is what keeps them apart. Nothing to set.</source>
        <translation>Ihre Teile stammen aus zwei verschiedenen Autos und liegen deshalb auf den zwei verschiedenen Paaren — je eines. Eine Nachrichten-ID bedeutet, was der Hersteller, der sie gewählt hat, damit meint, und die beiden Sätze überschneiden sich; ein eigenes Paar für jedes hält sie auseinander. Nichts einzustellen.</translation>
    </message>
    <message>
        <source>Add a part</source>
        <translation>Teil hinzufügen</translation>
    </message>
    <message>
        <source>Pick what kind of thing it is, then which one you have. The part numbers are on the product page if you are not sure.</source>
        <translation>Wählen Sie, was für ein Teil es ist, und dann, welches Sie haben. Die Teilenummern stehen auf der Produktseite, falls Sie unsicher sind.</translation>
    </message>
    <message>
        <source>On the harness</source>
        <translation>Am Kabelbaum</translation>
    </message>
    <message>
        <source>One of each kind at most. Moving a part to the other pair takes effect at the next restart, like every change here.</source>
        <translation>Höchstens eines von jeder Art. Ein Teil auf das andere Paar zu legen wirkt ab dem nächsten Neustart, wie jede Änderung hier.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>What is fitted could not be read (%1). It is asked for again when this page is shown.</source>
        <translation>Was eingebaut ist, konnte nicht gelesen werden (%1). Es wird erneut abgefragt, wenn diese Seite angezeigt wird.</translation>
    </message>
    <message>
        <source>a change cut off on its way</source>
        <translation>eine unterwegs abgebrochene Änderung</translation>
    </message>
    <message>
        <source>The change was cut off on its way to the board, which may hold part of it. My setup was read again from the board.</source>
        <translation>Die Änderung wurde auf dem Weg zum Board abgebrochen; das Board hat womöglich einen Teil davon übernommen. Mein Aufbau wurde erneut vom Board gelesen.</translation>
    </message>
    <message>
        <source>%1 set — Save and restart to bind it.</source>
        <translation>%1 eingestellt — speichern und neu starten, damit es übernommen wird.</translation>
    </message>
    <message>
        <source>My setup</source>
        <translation>Mein Aufbau</translation>
    </message>
</context>
<context>
    <name>pages::Fitted</name>
    <message>
        <source>online</source>
        <translation>online</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>restart to use</source>
        <translation>Neustart nötig</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>%1 · id %2</source>
        <translation>%1 · ID %2</translation>
    </message>
    <message>
        <source>on %1</source>
        <translation>an %1</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>drives %1</source>
        <translation>steuert %1</translation>
    </message>
</context>
<context>
    <name>pages::GeneralPage</name>
    <message>
        <source>Last read %1 s ago.</source>
        <translation>Zuletzt vor %1 s gelesen.</translation>
    </message>
    <message>
        <source>Last read %1 min ago.</source>
        <translation>Zuletzt vor %1 min gelesen.</translation>
    </message>
    <message>
        <source>Supply</source>
        <translation>Versorgung</translation>
    </message>
    <message>
        <source>What the connector is handing out. An empty current is not a zero one: it means the sense amplifier is off and nobody is measuring.</source>
        <translation>Was der Stecker abgibt. Ein leerer Strom ist kein Nullstrom: Der Messverstärker ist dann aus, und niemand misst.</translation>
    </message>
    <message>
        <source>12 V rail</source>
        <translation>12-V-Schiene</translation>
    </message>
    <message>
        <source>12 V draw</source>
        <translation>12-V-Strom</translation>
    </message>
    <message>
        <source>5 V rail</source>
        <translation>5-V-Schiene</translation>
    </message>
    <message>
        <source>board supply</source>
        <translation>Board-Versorgung</translation>
    </message>
    <message>
        <source>Live inputs</source>
        <translation>Live-Eingänge</translation>
    </message>
    <message>
        <source>The two analog pins and the servo outputs, as the board reads them right now.</source>
        <translation>Die beiden Analog-Pins und die Servoausgänge, wie das Board sie gerade liest.</translation>
    </message>
    <message>
        <source>analog in 1</source>
        <translation>Analogeingang 1</translation>
    </message>
    <message>
        <source>analog in 2</source>
        <translation>Analogeingang 2</translation>
    </message>
    <message>
        <source>servo out 1</source>
        <translation>Servoausgang 1</translation>
    </message>
    <message>
        <source>servo out 2</source>
        <translation>Servoausgang 2</translation>
    </message>
    <message>
        <source>Running state</source>
        <translation>Betriebszustand</translation>
    </message>
    <message>
        <source>Where the board is in its own power sequence, and what the rig on the end of it is doing.</source>
        <translation>Wo das Board in seiner eigenen Einschaltfolge steht und was das angeschlossene Rig gerade tut.</translation>
    </message>
    <message>
        <source>Telemetry</source>
        <translation>Telemetrie</translation>
    </message>
    <message>
        <source>Power stage</source>
        <translation>Energiezustand</translation>
    </message>
    <message>
        <source>Cluster pump</source>
        <translation>Kombiinstrument-Pumpe</translation>
    </message>
    <message>
        <source>Ignition</source>
        <translation>Zündung</translation>
    </message>
    <message>
        <source>Self-test</source>
        <translation>Selbsttest</translation>
    </message>
    <message>
        <source>Alerts on panel</source>
        <translation>Warnungen im Kombiinstrument</translation>
    </message>
    <message>
        <source>Buses</source>
        <translation>Busse</translation>
    </message>
    <message>
        <source>The three wires on the connector. CAN1 is only a bus at all once provisioning has freed its receive pin.</source>
        <translation>Die drei Leitungen am Stecker. CAN1 ist erst dann überhaupt ein Bus, wenn die Provisionierung seinen Empfangspin freigegeben hat.</translation>
    </message>
    <message>
        <source>CAN1</source>
        <translation>CAN1</translation>
    </message>
    <message>
        <source>CAN2</source>
        <translation>CAN2</translation>
    </message>
    <message>
        <source>LIN</source>
        <translation>LIN</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>inaktiv</translation>
    </message>
    <message>
        <source>%1  (pin not freed)</source>
        <translation>%1  (Pin nicht freigegeben)</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>EIN</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>The 12 V rail is in a fault and cooling down.</source>
        <translation>Die 12-V-Schiene hat einen Fehler und kühlt ab.</translation>
    </message>
    <message>
        <source>The 12 V rail faulted and is latched off.</source>
        <translation>Die 12-V-Schiene hatte einen Fehler und bleibt abgeschaltet.</translation>
    </message>
    <message>
        <source>The 5 V eFuse has tripped — check what is on pin 13.</source>
        <translation>Die 5-V-eFuse hat ausgelöst — prüfen Sie, was an Pin 13 hängt.</translation>
    </message>
    <message>
        <source>The 12 V switch reads %1 mV with the rail off, which means something is back-feeding it.</source>
        <translation>Der 12-V-Schalter misst %1 mV bei abgeschalteter Schiene, also speist etwas von außen zurück.</translation>
    </message>
    <message>
        <source>CAN1 is dead on this unit: nSWBOOT0 was never cleared, so the receive pin is still the boot pin. Anything placed on that pair is silent.</source>
        <translation>CAN1 ist auf diesem Gerät tot: nSWBOOT0 wurde nie gelöscht, daher ist der Empfangspin noch der Boot-Pin. Alles auf diesem Paar bleibt stumm.</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
<context>
    <name>pages::LivePage</name>
    <message>
        <source>What the board sends your PC</source>
        <translation>Was das Board an Ihren PC sendet</translation>
    </message>
    <message>
        <source>Press something on the rig and its lamp lights. A lamp stays lit for half a second so a quick press is not missed.</source>
        <translation>Drücken Sie etwas am Rig, und seine Lampe leuchtet. Eine Lampe bleibt eine halbe Sekunde an, damit ein kurzer Druck nicht untergeht.</translation>
    </message>
    <message>
        <source>A control with no lamp sends nothing to the PC: the knob&apos;s turn is the hat and its touch surface is the mouse, and both are on the line above.</source>
        <translation>Ein Bedienelement ohne Lampe sendet nichts an den PC: Das Drehen des Knopfs ist der Hat-Schalter, seine Touch-Fläche die Maus, und beide stehen in der Zeile darüber.</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>One at a time is how you find out what a panel actually draws for it. Several at once is how you find out whether it can show them all.</source>
        <translation>Einzeln sehen Sie, was ein Kombiinstrument dafür tatsächlich anzeigt. Mehrere zugleich zeigen, ob es alle darstellen kann.</translation>
    </message>
    <message>
        <source>Exterior lights</source>
        <translation>Außenbeleuchtung</translation>
    </message>
    <message>
        <source>Drive the board</source>
        <translation>Board ansteuern</translation>
    </message>
    <message>
        <source>This writes the same telemetry line a game writes. While it is on, whatever your game is sending is being overwritten — and the board cannot tell the two apart, which is the point.</source>
        <translation>Dies schreibt dieselbe Telemetriezeile, die ein Spiel schreibt. Solange es läuft, wird überschrieben, was Ihr Spiel sendet — und das Board kann beides nicht unterscheiden, genau darum geht es.</translation>
    </message>
    <message>
        <source>Start driving</source>
        <translation>Ansteuern starten</translation>
    </message>
    <message>
        <source>not driving</source>
        <translation>keine Ansteuerung</translation>
    </message>
    <message>
        <source>Drivetrain</source>
        <translation>Antriebsstrang</translation>
    </message>
    <message>
        <source>Emulated hands the gearbox to the lever: it picks P, R, N and D over there and the gear here stops mattering.</source>
        <translation>„Emuliert“ übergibt das Getriebe dem Wählhebel: Er wählt dort P, R, N und D, und der Gang hier spielt keine Rolle mehr.</translation>
    </message>
    <message>
        <source>IGNITION</source>
        <translation>ZÜNDUNG</translation>
    </message>
    <message>
        <source>GEAR</source>
        <translation>GANG</translation>
    </message>
    <message>
        <source>GEARBOX</source>
        <translation>GETRIEBE</translation>
    </message>
    <message>
        <source>THEME</source>
        <translation>THEMA</translation>
    </message>
    <message>
        <source>UNITS</source>
        <translation>EINHEITEN</translation>
    </message>
    <message>
        <source>Gauges</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Sweep moves one between its ends while you work on something else. Several at once is the point: a panel with everything moving is where a fault that only shows under load turns up.</source>
        <translation>„Durchlauf“ bewegt eine Anzeige zwischen ihren Enden hin und her, während Sie etwas anderes tun. Mehrere zugleich sind der Sinn: Wenn sich im Kombiinstrument alles bewegt, zeigt sich ein Fehler, der nur unter Last auftritt.</translation>
    </message>
    <message>
        <source>Sweep</source>
        <translation>Durchlauf</translation>
    </message>
    <message>
        <source>All on</source>
        <translation>Alle an</translation>
    </message>
    <message>
        <source>All off</source>
        <translation>Alle aus</translation>
    </message>
    <message>
        <source>The dashboard&apos;s own buttons</source>
        <translation>Die Tasten des Kombiinstruments</translation>
    </message>
    <message>
        <source>Press and hold one, the way you would on the car. The board gives up on a held button after three seconds, so a stuck mouse cannot scroll a menu for ever.</source>
        <translation>Halten Sie eine gedrückt, wie Sie es im Auto tun würden. Das Board lässt eine gehaltene Taste nach drei Sekunden los, damit eine hängende Maus nicht endlos durch ein Menü blättert.</translation>
    </message>
    <message>
        <source>Connect to a board first.</source>
        <translation>Verbinden Sie zuerst ein Board.</translation>
    </message>
    <message>
        <source>driving</source>
        <translation>steuert an</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>driving — the board is following this window</source>
        <translation>steuert an — das Board folgt diesem Fenster</translation>
    </message>
    <message>
        <source>Driving the board. Your game is being overwritten.</source>
        <translation>Das Board wird angesteuert. Ihr Spiel wird überschrieben.</translation>
    </message>
    <message>
        <source>The board stopped listening: %1</source>
        <translation>Das Board reagiert nicht mehr: %1</translation>
    </message>
    <message>
        <source>Driving stopped: the Test bench was left. The board shows the last values sent until your game sends its own.</source>
        <translation>Ansteuerung beendet: Der Prüfstand wurde verlassen. Das Board zeigt die zuletzt gesendeten Werte, bis Ihr Spiel eigene sendet.</translation>
    </message>
    <message>
        <source>Test bench</source>
        <translation>Prüfstand</translation>
    </message>
</context>
<context>
    <name>pages::PresetCard</name>
    <message>
        <source>Preset</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>A whole rig in one go. The looms we sell are labelled with the code beside each line — read the label, pick the line. Or load one somebody sent you.</source>
        <translation>Ein ganzes Rig auf einmal. Die Kabelbäume, die wir verkaufen, tragen den Code, der neben jeder Zeile steht — Etikett lesen, Zeile wählen. Oder laden Sie eines, das Ihnen jemand geschickt hat.</translation>
    </message>
    <message>
        <source>Use this preset</source>
        <translation>Preset verwenden</translation>
    </message>
    <message>
        <source>Load a file…</source>
        <translation>Datei laden…</translation>
    </message>
    <message>
        <source>Save this rig…</source>
        <translation>Rig speichern…</translation>
    </message>
    <message>
        <source>Choose a preset first.</source>
        <translation>Wählen Sie zuerst ein Preset.</translation>
    </message>
    <message>
        <source>The board is busy with the preset.</source>
        <translation>Das Board ist mit dem Preset beschäftigt.</translation>
    </message>
    <message>
        <source>Nothing applied: the board could not be read first: %1</source>
        <translation>Nichts angewendet: Das Board konnte vorher nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Nothing to change: the board already holds %1.</source>
        <translation>Nichts zu ändern: Das Board hat %1 bereits.</translation>
    </message>
    <message>
        <source>%1 changes this on the board:</source>
        <translation>%1 ändert auf dem Board Folgendes:</translation>
    </message>
    <message>
        <source>The rest stays as it is, and a snapshot of the board is kept first.</source>
        <translation>Der Rest bleibt, wie er ist, und vorher wird ein Snapshot des Boards angelegt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 applied</source>
        <translation>%1 angewendet</translation>
    </message>
    <message>
        <source>The board could not be read back after the apply: %1</source>
        <translation>Das Board konnte nach dem Anwenden nicht zurückgelesen werden: %1</translation>
    </message>
    <message>
        <source>The snapshot before the apply could not be taken: %1</source>
        <translation>Der Snapshot vor dem Anwenden konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Open a preset</source>
        <translation>Preset öffnen</translation>
    </message>
    <message>
        <source>VOREN preset (*.json);;All files (*)</source>
        <translation>VOREN-Preset (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>That file is not a preset.</source>
        <translation>Diese Datei ist kein Preset.</translation>
    </message>
    <message>
        <source>Loaded %1.  Use this preset to apply it.</source>
        <translation>%1 geladen.  Mit „Preset verwenden“ wenden Sie es an.</translation>
    </message>
    <message>
        <source>Nothing fitted to save.</source>
        <translation>Nichts eingebaut, das gespeichert werden könnte.</translation>
    </message>
    <message>
        <source>Save this rig</source>
        <translation>Rig speichern</translation>
    </message>
    <message>
        <source>VOREN preset (*.json)</source>
        <translation>VOREN-Preset (*.json)</translation>
    </message>
    <message>
        <source>Saved %1 to %2.</source>
        <translation>%1 in %2 gespeichert.</translation>
    </message>
</context>
<context>
    <name>pages::SettingRow</name>
    <message>
        <source>%1  ·  save to keep it.</source>
        <translation>%1  ·  zum Behalten speichern.</translation>
    </message>
    <message>
        <source>The change to %1 was cut off on its way to the board, which may hold part of it.</source>
        <translation>Die Änderung an %1 wurde auf dem Weg zum Board abgeschnitten; das Board hat womöglich einen Teil davon übernommen.</translation>
    </message>
    <message>
        <source>%1 The board no longer lists it.</source>
        <translation>%1 Das Board führt sie nicht mehr auf.</translation>
    </message>
    <message>
        <source>%1 Read again: %2.</source>
        <translation>%1 Neu gelesen: %2.</translation>
    </message>
    <message>
        <source>%1 It could not be read again: %2</source>
        <translation>%1 Sie konnte nicht neu gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>pages::SettingsPage</name>
    <message>
        <source>Controls</source>
        <translation>Bedienelemente</translation>
    </message>
    <message>
        <source>Where every button on the rig goes. Default shares them out — your dashboard gets the ones it can actually drive, the ones marked for sound stay sound, and everything left over is a button a game can bind. Game sends the lot to the PC instead, which is what a game&apos;s own binding screen needs.</source>
        <translation>Wohin jede Taste am Rig geht. „default“ verteilt sie — Ihr Kombiinstrument bekommt die, die es tatsächlich bedienen kann, die für Ton markierten bleiben Ton, und alles Übrige ist eine Taste, die ein Spiel belegen kann. „game“ schickt stattdessen alles an den PC; das braucht der Belegungsbildschirm eines Spiels.</translation>
    </message>
    <message>
        <source>Shifter</source>
        <translation>Wählhebel</translation>
    </message>
    <message>
        <source>Your lever, as a universal selector. Every position leaves the board as an ordinary gamepad button, so it works in any game — one that models a gearbox and one that does not.</source>
        <translation>Ihr Hebel als universeller Wählhebel. Jede Stellung verlässt das Board als gewöhnliche Gamepad-Taste, daher funktioniert er in jedem Spiel — ob es ein Getriebe nachbildet oder nicht.</translation>
    </message>
    <message>
        <source>Gearbox simulation</source>
        <translation>Getriebesimulation</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Energie</translation>
    </message>
    <message>
        <source>When the rig switches itself off. It always follows the game: the rails come up on the first telemetry line and go down thirty seconds after the last. The only question is whether a control plugged into the connector keeps it awake in between.</source>
        <translation>Wann sich das Rig selbst abschaltet. Es folgt immer dem Spiel: Die Versorgungsschienen gehen mit der ersten Telemetriezeile an und dreißig Sekunden nach der letzten aus. Offen ist nur, ob ein am Stecker angeschlossenes Bedienelement es dazwischen wach hält.</translation>
    </message>
    <message>
        <source>The unit itself</source>
        <translation>Das Gerät selbst</translation>
    </message>
    <message>
        <source>Facts about this hardware, written once when it was built.</source>
        <translation>Fakten über diese Hardware, einmal bei der Fertigung geschrieben.</translation>
    </message>
    <message>
        <source>The settings could not be read (%1). They are asked for again when this page is shown.</source>
        <translation>Die Einstellungen konnten nicht gelesen werden (%1). Sie werden erneut abgefragt, wenn diese Seite angezeigt wird.</translation>
    </message>
    <message>
        <source>This firmware has no settings of its own.</source>
        <translation>Diese Firmware hat keine eigenen Einstellungen.</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Settings that say what this hardware IS, not how you want it to behave. The board already knows the answers and they are correct on every unit we ship.</source>
        <translation>Einstellungen, die sagen, was diese Hardware IST, nicht wie sie sich verhalten soll. Das Board kennt die Antworten bereits, und sie stimmen auf jedem Gerät, das wir ausliefern.</translation>
    </message>
    <message>
        <source>Changing one of these can make a working board behave like a broken one — and not straight away, which is what makes it hard to connect back to this screen. Nothing here needs setting unless we have asked you to.</source>
        <translation>Eine davon zu ändern, kann ein funktionierendes Board wie ein defektes wirken lassen — und nicht sofort, weshalb man es später kaum mit dieser Seite in Verbindung bringt. Hier muss nichts eingestellt werden, außer wir haben Sie darum gebeten.</translation>
    </message>
    <message>
        <source>Show service settings</source>
        <translation>Service-Einstellungen zeigen</translation>
    </message>
    <message>
        <source>Hide service settings</source>
        <translation>Service-Einstellungen ausblenden</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>pages::SnapshotCard</name>
    <message>
        <source>not a VOREN snapshot file</source>
        <translation>keine VOREN-Snapshot-Datei</translation>
    </message>
    <message>
        <source>d MMM yyyy, HH:mm:ss</source>
        <translation>d. MMM yyyy, HH:mm:ss</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>before apply</source>
        <translation>vor Anwenden</translation>
    </message>
    <message>
        <source>before update</source>
        <translation>vor Update</translation>
    </message>
    <message>
        <source>before restore</source>
        <translation>vor Wiederherstellen</translation>
    </message>
    <message>
        <source>by hand</source>
        <translation>von Hand</translation>
    </message>
    <message>
        <source>Snapshots</source>
        <translation>Snapshots</translation>
    </message>
    <message>
        <source>The whole board, settings and rig, as it was after each Save, before each preset or restore, and whenever you take one. Choose one to see what differs from the board now, or to put it back.</source>
        <translation>Das ganze Board, Einstellungen und Rig, wie es nach jedem Speichern, vor jedem Preset oder Wiederherstellen und bei jedem Snapshot von Hand war. Wählen Sie einen, um zu sehen, was sich vom jetzigen Board unterscheidet, oder um ihn wiederherzustellen.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Wann</translation>
    </message>
    <message>
        <source>Why</source>
        <translation>Anlass</translation>
    </message>
    <message>
        <source>What changed from the one before</source>
        <translation>Was sich gegenüber dem vorigen geändert hat</translation>
    </message>
    <message>
        <source>Snapshot note</source>
        <translation>Notiz zum Snapshot</translation>
    </message>
    <message>
        <source>A note for it (optional)</source>
        <translation>Eine Notiz dazu (optional)</translation>
    </message>
    <message>
        <source>Take a snapshot now</source>
        <translation>Snapshot erstellen</translation>
    </message>
    <message>
        <source>Restore this snapshot</source>
        <translation>Snapshot wiederherstellen</translation>
    </message>
    <message>
        <source>Compared with</source>
        <translation>Verglichen mit</translation>
    </message>
    <message>
        <source>Differences from the board</source>
        <translation>Unterschiede zum Board</translation>
    </message>
    <message>
        <source>Restore outcome</source>
        <translation>Ergebnis der Wiederherstellung</translation>
    </message>
    <message>
        <source>Restore account</source>
        <translation>Bericht der Wiederherstellung</translation>
    </message>
    <message>
        <source>Reading the snapshots…</source>
        <translation>Snapshots werden gelesen…</translation>
    </message>
    <message>
        <source>The snapshots could not be read: %1</source>
        <translation>Die Snapshots konnten nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>No snapshots of this board yet. One is kept at every Save, before a preset is used, and when you take one here.</source>
        <translation>Noch keine Snapshots dieses Boards. Einer wird bei jedem Speichern angelegt, bevor ein Preset verwendet wird und wenn Sie hier einen erstellen.</translation>
    </message>
    <message>
        <source>Snapshot %1
%2</source>
        <translation>Snapshot %1
%2</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>beschädigt</translation>
    </message>
    <message>
        <source>This file does not read (%1); it is kept as it is.</source>
        <translation>Diese Datei lässt sich nicht lesen (%1); sie bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>the first one: nothing to compare</source>
        <translation>der erste: nichts zu vergleichen</translation>
    </message>
    <message>
        <source>Snapshot %1 does not read</source>
        <translation>Snapshot %1 lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>%1. The file is kept as it is: %2</source>
        <translation>%1. Die Datei bleibt, wie sie ist: %2</translation>
    </message>
    <message>
        <source>Snapshot %1 (then → the board now)</source>
        <translation>Snapshot %1 (damals → das Board jetzt)</translation>
    </message>
    <message>
        <source>Reading the board to compare…</source>
        <translation>Board wird zum Vergleich gelesen…</translation>
    </message>
    <message>
        <source>No differences: the board holds what this snapshot holds.</source>
        <translation>Keine Unterschiede: Das Board hat, was dieser Snapshot enthält.</translation>
    </message>
    <message>
        <source>only in the snapshot: %1</source>
        <translation>nur im Snapshot: %1</translation>
    </message>
    <message>
        <source>only on the board: %1</source>
        <translation>nur auf dem Board: %1</translation>
    </message>
    <message>
        <source>The board could not be compared with it: %1</source>
        <translation>Das Board konnte nicht damit verglichen werden: %1</translation>
    </message>
    <message>
        <source>Connect a board first</source>
        <translation>Verbinden Sie zuerst ein Board</translation>
    </message>
    <message>
        <source>Wait for the snapshot under way</source>
        <translation>Warten Sie auf den laufenden Snapshot</translation>
    </message>
    <message>
        <source>Keeps every setting and the rig as they are on the board now</source>
        <translation>Hält jede Einstellung und das Rig fest, wie sie jetzt auf dem Board sind</translation>
    </message>
    <message>
        <source>Choose a snapshot in the list first</source>
        <translation>Wählen Sie zuerst einen Snapshot in der Liste</translation>
    </message>
    <message>
        <source>This snapshot&apos;s file does not read: %1</source>
        <translation>Die Datei dieses Snapshots lässt sich nicht lesen: %1</translation>
    </message>
    <message>
        <source>Reading the board to compare with it…</source>
        <translation>Board wird zum Vergleich damit gelesen…</translation>
    </message>
    <message>
        <source>Puts this snapshot back on the board, then checks what the board holds</source>
        <translation>Stellt diesen Snapshot auf dem Board wieder her und prüft dann, was das Board hat</translation>
    </message>
    <message>
        <source>The snapshot could not be taken: %1</source>
        <translation>Der Snapshot konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>What it changes could not be read: %1</source>
        <translation>Was sich ändert, konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>not on this board, left alone: %1</source>
        <translation>nicht auf diesem Board, unverändert: %1</translation>
    </message>
    <message>
        <source>not in the snapshot, left alone: %1</source>
        <translation>nicht im Snapshot, unverändert: %1</translation>
    </message>
    <message>
        <source>Put snapshot %1 (%2, %3) back on the board?</source>
        <translation>Snapshot %1 (%2, %3) auf dem Board wiederherstellen?</translation>
    </message>
    <message>
        <source>The board already holds everything in it; the restore only checks that.</source>
        <translation>Das Board hat bereits alles darin; die Wiederherstellung prüft das nur.</translation>
    </message>
    <message>
        <source>This changes:</source>
        <translation>Das ändert sich:</translation>
    </message>
    <message>
        <source>The board as it is now is kept as a snapshot first. Nothing is saved on the board until you Save.</source>
        <translation>Das Board, wie es jetzt ist, wird zuerst als Snapshot angelegt. Auf dem Board wird nichts gespeichert, bis Sie speichern.</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Nothing restored: snapshot %1 does not read: %2</source>
        <translation>Nichts wiederhergestellt: Snapshot %1 lässt sich nicht lesen: %2</translation>
    </message>
    <message>
        <source>Nothing restored: snapshot %1 is of board %2, not of this one.</source>
        <translation>Nichts wiederhergestellt: Snapshot %1 stammt von Board %2, nicht von diesem.</translation>
    </message>
    <message>
        <source>Nothing restored: the board as it is could not be kept first: %1</source>
        <translation>Nichts wiederhergestellt: Das Board konnte vorher nicht so, wie es ist, festgehalten werden: %1</translation>
    </message>
    <message>
        <source>Snapshot %1 restored</source>
        <translation>Snapshot %1 wiederhergestellt</translation>
    </message>
    <message>
        <source>Settings set: none, the board held them as the snapshot does.</source>
        <translation>Gesetzte Einstellungen: keine, das Board hatte sie wie der Snapshot.</translation>
    </message>
    <message>
        <source>Settings set: %1</source>
        <translation>Gesetzte Einstellungen: %1</translation>
    </message>
    <message>
        <source>Rig: 1 item sent</source>
        <translation>Rig: 1 Eintrag gesendet</translation>
    </message>
    <message>
        <source>Rig: %1 items sent</source>
        <translation>Rig: %1 Einträge gesendet</translation>
    </message>
    <message>
        <source>not sent: %1</source>
        <translation>nicht gesendet: %1</translation>
    </message>
    <message>
        <source>The board as it was is kept as snapshot %1.</source>
        <translation>Das Board, wie es war, ist als Snapshot %1 festgehalten.</translation>
    </message>
    <message>
        <source>The board as it was is already kept as snapshot %1.</source>
        <translation>Das Board, wie es war, ist bereits als Snapshot %1 festgehalten.</translation>
    </message>
    <message>
        <source>; stopped at %1</source>
        <translation>; angehalten bei %1</translation>
    </message>
</context>
<context>
    <name>pages::TrafficModel</name>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>What</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>Seq</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Verb</source>
        <translation>Verb</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>Antwort</translation>
    </message>
    <message>
        <source>Round trip (ms)</source>
        <translation>Umlaufzeit (ms)</translation>
    </message>
    <message>
        <source> … (%1 bytes)</source>
        <translation> … (%1 Bytes)</translation>
    </message>
    <message>
        <source>time-out</source>
        <translation>Timeout</translation>
    </message>
</context>
<context>
    <name>pages::TrafficPage</name>
    <message>
        <source>Hide the periodic polls</source>
        <translation>Periodische Abfragen ausblenden</translation>
    </message>
    <message>
        <source>Hides io, status and pad and their answers</source>
        <translation>Blendet io, status und pad samt Antworten aus</translation>
    </message>
    <message>
        <source>Show only failures</source>
        <translation>Nur Fehler zeigen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Save as text…</source>
        <translation>Als Text speichern…</translation>
    </message>
    <message>
        <source>Save a support report…</source>
        <translation>Supportbericht speichern…</translation>
    </message>
    <message>
        <source>One file with the tool&apos;s and the board&apos;s versions, settings, rig and this traffic</source>
        <translation>Eine Datei mit den Versionen von Programm und Board, den Einstellungen, dem Rig und diesem Datenverkehr</translation>
    </message>
    <message>
        <source>Lines sent and received</source>
        <translation>Gesendete und empfangene Zeilen</translation>
    </message>
    <message>
        <source>Select every line</source>
        <translation>Alle Zeilen auswählen</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Exchanges %1   Time-outs %2   Refusals %3   Dropped lines %4</source>
        <translation>Anfragen %1   Timeouts %2   Ablehnungen %3   Verworfene Zeilen %4</translation>
    </message>
    <message>
        <source>   Round trip (last minute) median %1 ms, p99 %2 ms</source>
        <translation>   Umlaufzeit (letzte Minute) Median %1 ms, p99 %2 ms</translation>
    </message>
    <message>
        <source>   Round trip (last minute) —</source>
        <translation>   Umlaufzeit (letzte Minute) —</translation>
    </message>
    <message>
        <source>Telemetry %1 lines, %2 lines/s</source>
        <translation>Telemetriezeilen %1, %2/s</translation>
    </message>
    <message>
        <source>Save the traffic as text</source>
        <translation>Datenverkehr als Text speichern</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
    <message>
        <source>The traffic was not saved to %1 — %2</source>
        <translation>Der Datenverkehr wurde nicht in %1 gespeichert — %2</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n lines of traffic to %1.</source>
        <translation>
            <numerusform>%n Zeile Datenverkehr in %1 gespeichert.</numerusform>
            <numerusform>%n Zeilen Datenverkehr in %1 gespeichert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save a support report</source>
        <translation>Supportbericht speichern</translation>
    </message>
    <message>
        <source>Support report (*.json)</source>
        <translation>Supportbericht (*.json)</translation>
    </message>
    <message>
        <source>Gathering the support report…</source>
        <translation>Supportbericht wird erstellt…</translation>
    </message>
    <message>
        <source>Saved the support report to %1.</source>
        <translation>Supportbericht in %1 gespeichert.</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>Could not open the folder of %1.</source>
        <translation>Der Ordner von %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The support report was not saved — %1</source>
        <translation>Der Supportbericht wurde nicht gespeichert — %1</translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation>Datenverkehr</translation>
    </message>
</context>
<context>
    <name>pages::UpdatePage</name>
    <message>
        <source>Put the rig back</source>
        <translation>Rig wiederherstellen</translation>
    </message>
    <message>
        <source>The board came back with another rig than the one saved before the update.

Apply %1 now? It is applied as My setup applies a preset; save afterwards to keep it.</source>
        <translation>Das Board ist mit einem anderen Rig zurückgekommen als dem, das vor dem Update gesichert wurde.

%1 jetzt anwenden? Es wird angewendet, wie Mein Aufbau ein Preset anwendet; speichern Sie danach, um es zu behalten.</translation>
    </message>
    <message>
        <source>%1 applied</source>
        <translation>%1 angewendet</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>not mounted</source>
        <translation>nicht eingebunden</translation>
    </message>
    <message>
        <source>No package chosen yet.</source>
        <translation>Noch kein Paket gewählt.</translation>
    </message>
    <message>
        <source>Update the board</source>
        <translation>Board aktualisieren</translation>
    </message>
    <message>
        <source>The rig could not be saved before the update: %1

Update anyway? Whatever the board holds and has not saved may be lost.</source>
        <translation>Das Rig konnte vor dem Update nicht gesichert werden: %1

Trotzdem aktualisieren? Was das Board hält und nicht gespeichert hat, kann verloren gehen.</translation>
    </message>
    <message>
        <source>Could not compare the rig with the copy saved before (%1): %2</source>
        <translation>Das Rig konnte nicht mit der zuvor gesicherten Kopie verglichen werden (%1): %2</translation>
    </message>
    <message>
        <source>The firmware</source>
        <translation>Die Firmware</translation>
    </message>
    <message>
        <source>Take it from us, or point at a file you already have. Either way it is a signed .rfu package and the board checks the signature itself.</source>
        <translation>Laden Sie sie von uns herunter oder wählen Sie eine Datei, die Sie schon haben. In jedem Fall ist es ein signiertes .rfu-Paket, und das Board prüft die Signatur selbst.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>A file I have</source>
        <translation>Eigene Datei</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Download this release</source>
        <translation>Diese Version herunterladen</translation>
    </message>
    <message>
        <source>Choose a .rfu file…</source>
        <translation>.rfu-Datei wählen…</translation>
    </message>
    <message>
        <source>One button. The board restarts as a USB drive, the package is copied onto it, and it verifies and restarts itself. The connection drops on the way through — that is the update happening, not a fault.</source>
        <translation>Ein Knopf. Das Board startet als USB-Laufwerk neu, das Paket wird darauf kopiert, dann prüft das Board es und startet selbst neu. Die Verbindung bricht dabei ab — das ist das Update bei der Arbeit, kein Fehler.</translation>
    </message>
    <message>
        <source>Anything unsaved on the other pages is lost — save first if you meant to keep it. A board that will not answer at all can be put into the updater by holding its button while plugging the USB in; this page picks it up from there on its own.</source>
        <translation>Alles nicht Gespeicherte auf den anderen Seiten geht verloren — speichern Sie vorher, wenn Sie es behalten wollten. Ein Board, das gar nicht antwortet, bringen Sie in den Updater, indem Sie beim Einstecken des USB-Kabels seinen Knopf gedrückt halten; diese Seite übernimmt es von dort selbst.</translation>
    </message>
    <message>
        <source>Doing it by hand</source>
        <translation>Von Hand</translation>
    </message>
    <message>
        <source>Nothing above is privileged. The drive is an ordinary disk and the package is an ordinary file.</source>
        <translation>Nichts hier oben hat Sonderrechte. Das Laufwerk ist ein gewöhnlicher Datenträger und das Paket eine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>Updater drive</source>
        <translation>Update-Laufwerk</translation>
    </message>
    <message>
        <source>Look again</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <source>Copy the package onto it</source>
        <translation>Paket darauf kopieren</translation>
    </message>
    <message>
        <source>If the drive stays put and nothing happens, open INFO.TXT on it — the bootloader writes what it made of the file there.</source>
        <translation>Wenn das Laufwerk bleibt und nichts geschieht, öffnen Sie INFO.TXT darauf — der Bootloader schreibt dort, was er aus der Datei gemacht hat.</translation>
    </message>
    <message>
        <source>Step %1 of %2: %3</source>
        <translation>Schritt %1 von %2: %3</translation>
    </message>
    <message>
        <source>Asking %1 what is published…</source>
        <translation>%1 wird nach veröffentlichten Versionen gefragt…</translation>
    </message>
    <message>
        <source>Nothing published for this product yet.</source>
        <translation>Für dieses Produkt ist noch nichts veröffentlicht.</translation>
    </message>
    <message>
        <source>Update from %1 to %2? The board&apos;s settings and rig are kept as a snapshot first.

The board restarts into its updater and the connection here drops; anything not saved on the board is lost.</source>
        <translation>Von %1 auf %2 aktualisieren? Einstellungen und Rig des Boards werden zuerst als Snapshot gesichert.

Das Board startet in seinen Updater neu, und die Verbindung hier bricht ab; alles, was auf dem Board nicht gespeichert ist, geht verloren.</translation>
    </message>
    <message>
        <source>Update from %1 with %2? The board&apos;s settings and rig are kept as a snapshot first.

The board restarts into its updater and the connection here drops; anything not saved on the board is lost.</source>
        <translation>Von %1 mit %2 aktualisieren? Einstellungen und Rig des Boards werden zuerst als Snapshot gesichert.

Das Board startet in seinen Updater neu, und die Verbindung hier bricht ab; alles, was auf dem Board nicht gespeichert ist, geht verloren.</translation>
    </message>
    <message>
        <source>Pick a release first.</source>
        <translation>Wählen Sie zuerst eine Version.</translation>
    </message>
    <message>
        <source>Could not download it: %1</source>
        <translation>Herunterladen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Downloading %1…</source>
        <translation>%1 wird heruntergeladen…</translation>
    </message>
    <message>
        <source>Downloaded to %1.</source>
        <translation>Heruntergeladen nach %1.</translation>
    </message>
    <message>
        <source>Choose a firmware package</source>
        <translation>Firmware-Paket wählen</translation>
    </message>
    <message>
        <source>VOREN firmware (*.rfu);;All files (*.*)</source>
        <translation>VOREN-Firmware (*.rfu);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Download a release or choose a package first</source>
        <translation>Laden Sie zuerst eine Version herunter oder wählen Sie ein Paket</translation>
    </message>
    <message>
        <source>Connect a board first</source>
        <translation>Verbinden Sie zuerst ein Board</translation>
    </message>
    <message>
        <source>The board already runs %1</source>
        <translation>Auf dem Board läuft bereits %1</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
</context>
<context>
    <name>presets</name>
    <message>
        <source>&quot;%1&quot; holds %2, which is too large a number</source>
        <translation>„%1“ enthält %2, eine zu große Zahl</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds &quot;%2&quot;, which is not a whole number</source>
        <translation>„%1“ enthält „%2“, keine ganze Zahl</translation>
    </message>
    <message>
        <source>made by a newer version of this app (format %1); update VOREN Link to open it</source>
        <translation>von einer neueren Version dieses Programms erstellt (Format %1); aktualisieren Sie VOREN Link, um sie zu öffnen</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>not a preset: %1 is not a regular file</source>
        <translation>kein Preset: %1 ist keine normale Datei</translation>
    </message>
    <message>
        <source>not valid JSON: the file starts with a byte-order mark (line 1, column 1)</source>
        <translation>kein gültiges JSON: Die Datei beginnt mit einer Byte-Order-Markierung (Zeile 1, Spalte 1)</translation>
    </message>
    <message>
        <source>the file is not UTF-8 text</source>
        <translation>die Datei ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>not valid JSON: %1</source>
        <translation>kein gültiges JSON: %1</translation>
    </message>
    <message>
        <source>this firmware has no %1</source>
        <translation>diese Firmware kennt „%1“ nicht</translation>
    </message>
    <message>
        <source>not in this firmware&apos;s list of parts</source>
        <translation>nicht in der Teileliste dieser Firmware</translation>
    </message>
    <message>
        <source>%1 is now %2</source>
        <translation>%1 heißt jetzt %2</translation>
    </message>
    <message>
        <source>signal group %1</source>
        <translation>Signalgruppe %1</translation>
    </message>
    <message>
        <source>signal out %1</source>
        <translation>Signalausgang %1</translation>
    </message>
    <message>
        <source>analog in %1</source>
        <translation>Analogeingang %1</translation>
    </message>
    <message>
        <source>shift light</source>
        <translation>Schaltanzeige</translation>
    </message>
    <message>
        <source>the board refused %1: %2</source>
        <translation>das Board hat %1 abgelehnt: %2</translation>
    </message>
    <message>
        <source>%1 part and %2 on the connector</source>
        <translation>%1 Teil und %2 am Stecker</translation>
    </message>
    <message>
        <source>%1 parts and %2 on the connector</source>
        <translation>%1 Teile und %2 am Stecker</translation>
    </message>
    <message>
        <source>%1 part</source>
        <translation>%1 Teil</translation>
    </message>
    <message>
        <source>%1 parts</source>
        <translation>%1 Teile</translation>
    </message>
    <message>
        <source>%1: %2 part set.  Save, then restart the board.</source>
        <translation>%1: %2 Teil eingestellt.  Speichern Sie und starten Sie dann das Board neu.</translation>
    </message>
    <message>
        <source>%1: %2 parts set.  Save, then restart the board.</source>
        <translation>%1: %2 Teile eingestellt.  Speichern Sie und starten Sie dann das Board neu.</translation>
    </message>
    <message>
        <source>stopped at %1; %2 of %3 items set</source>
        <translation>angehalten bei %1; %2 von %3 Einträgen gesetzt</translation>
    </message>
    <message>
        <source>the file is over 1024 KB, far too large to be a preset</source>
        <translation>die Datei ist über 1024 KB groß, viel zu groß für ein Preset</translation>
    </message>
    <message>
        <source>not a VOREN preset file</source>
        <translation>keine VOREN-Preset-Datei</translation>
    </message>
    <message>
        <source>the file lists no parts</source>
        <translation>die Datei nennt keine Teile</translation>
    </message>
</context>
<context>
    <name>slots</name>
    <message>
        <source>%1 mV  ·  %2%      travel %3…%4 mV</source>
        <translation>%1 mV  ·  %2%      Weg %3…%4 mV</translation>
    </message>
    <message>
        <source>centre %1 mV</source>
        <translation>Mitte %1 mV</translation>
    </message>
    <message>
        <source>— not calibrated yet, this is the nominal 0…5 V</source>
        <translation>— noch nicht kalibriert, das ist der Nennbereich 0…5 V</translation>
    </message>
    <message>
        <source>Analog in %1</source>
        <translation>Analogeingang %1</translation>
    </message>
    <message>
        <source>Everything here is millivolts at the CONNECTOR — what a meter on the pin reads. These pins are for the 5 V this connector hands out: the divider behind them halves the voltage, it does not protect the board, and 12 V on one of them damages it.</source>
        <translation>Alles hier sind Millivolt am STECKER — was ein Messgerät am Pin anzeigt. Diese Pins sind für die 5 V, die dieser Stecker ausgibt: Der Teiler dahinter halbiert die Spannung, er schützt das Board nicht, und 12 V an einem davon beschädigen es.</translation>
    </message>
    <message>
        <source>Pedal</source>
        <translation>Pedal</translation>
    </message>
    <message>
        <source>Rest is one end and the travel climbs from it — a throttle, a brake, a handbrake lever.</source>
        <translation>Die Ruhestellung ist ein Ende, und der Weg steigt von dort an — ein Gaspedal, eine Bremse, ein Handbremshebel.</translation>
    </message>
    <message>
        <source>Stick</source>
        <translation>Stick</translation>
    </message>
    <message>
        <source>Rest is the MIDDLE: centre reads as centre, one way is negative and the other positive, so your game sees the whole axis rather than half of it. Each side is scaled on its own, so a centre that is not quite halfway still reaches both ends.</source>
        <translation>Die Ruhestellung ist die MITTE: Mitte wird als Mitte gelesen, die eine Richtung ist negativ, die andere positiv, sodass Ihr Spiel die ganze Achse sieht statt nur die Hälfte. Jede Seite wird für sich skaliert, sodass auch eine Mitte, die nicht ganz auf halbem Weg liegt, beide Enden erreicht.</translation>
    </message>
    <message>
        <source>Set min</source>
        <translation>Min. setzen</translation>
    </message>
    <message>
        <source>Set centre</source>
        <translation>Mitte setzen</translation>
    </message>
    <message>
        <source>Set max</source>
        <translation>Max. setzen</translation>
    </message>
    <message>
        <source>Hold it where you want each end and press. The reading above follows the control as you move it. Min is the resting end — if the voltage falls as you press, take it at rest anyway and the travel runs that way. Nothing needs rewiring.</source>
        <translation>Halten Sie das Bedienelement dort, wo Sie das jeweilige Ende haben wollen, und klicken Sie. Der Messwert oben folgt dem Bedienelement, während Sie es bewegen. Min. ist das Ende in Ruhestellung — wenn die Spannung beim Drücken fällt, nehmen Sie es trotzdem in Ruhe auf, dann läuft der Weg eben in diese Richtung. Es muss nichts umverdrahtet werden.</translation>
    </message>
    <message>
        <source>DEADBAND</source>
        <translation>TOTZONE</translation>
    </message>
    <message>
        <source>Deadband</source>
        <translation>Totzone</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>A stick at rest is not a point — it is a few millivolts wide and it wanders. This says how much of that still counts as centre. Zero is off. What is left of each side is stretched back over its half, so the stops are still the stops.</source>
        <translation>Ein Stick in Ruhe ist kein Punkt — er ist ein paar Millivolt breit und wandert. Das hier legt fest, wie viel davon noch als Mitte zählt. Null ist aus. Was von jeder Seite übrig bleibt, wird wieder über ihre Hälfte gestreckt, sodass die Anschläge die Anschläge bleiben.</translation>
    </message>
    <message>
        <source>%1 is a stick.</source>
        <translation>%1 ist ein Stick.</translation>
    </message>
    <message>
        <source>%1 is a pedal.</source>
        <translation>%1 ist ein Pedal.</translation>
    </message>
    <message>
        <source>%1: min taken. Save to keep it.</source>
        <translation>%1: Min. übernommen. Speichern Sie, um es zu behalten.</translation>
    </message>
    <message>
        <source>%1: centre taken. Save to keep it.</source>
        <translation>%1: Mitte übernommen. Speichern Sie, um sie zu behalten.</translation>
    </message>
    <message>
        <source>%1: max taken. Save to keep it.</source>
        <translation>%1: Max. übernommen. Speichern Sie, um es zu behalten.</translation>
    </message>
    <message>
        <source>That would not leave a usable travel — the ends must be at least %1 mV apart, either way round, and a centre must sit between them. Nothing changed.</source>
        <translation>Damit bliebe kein brauchbarer Weg — die Enden müssen mindestens %1 mV auseinanderliegen, in beliebiger Richtung, und eine Mitte muss zwischen ihnen liegen. Nichts geändert.</translation>
    </message>
    <message>
        <source>A deadband is a number of millivolts.</source>
        <translation>Die Totzone wird in Millivolt angegeben.</translation>
    </message>
    <message>
        <source>%1: deadband off.</source>
        <translation>%1: Totzone aus.</translation>
    </message>
    <message>
        <source>%1: deadband %2 mV.</source>
        <translation>%1: Totzone %2 mV.</translation>
    </message>
    <message>
        <source>That is as wide as one side of the travel — the stick would never reach that stop. Try less.</source>
        <translation>Das ist so breit wie eine Seite des Wegs — der Stick würde diesen Anschlag nie erreichen. Versuchen Sie weniger.</translation>
    </message>
    <message>
        <source>%1 removed.</source>
        <translation>%1 entfernt.</translation>
    </message>
    <message>
        <source>POINTER SPEED</source>
        <translation>ZEIGERTEMPO</translation>
    </message>
    <message>
        <source>Pointer speed</source>
        <translation>Zeigertempo</translation>
    </message>
    <message>
        <source>How fast the touch pad moves the cursor, and how far a still finger may wander before it counts as movement.</source>
        <translation>Wie schnell das Touchpad den Mauszeiger bewegt und wie weit ein ruhender Finger wandern darf, bevor es als Bewegung zählt.</translation>
    </message>
    <message>
        <source>Those are numbers.</source>
        <translation>Das müssen Zahlen sein.</translation>
    </message>
    <message>
        <source>Pointer set.</source>
        <translation>Zeiger eingestellt.</translation>
    </message>
    <message>
        <source>Pointer set. Save to keep it.</source>
        <translation>Zeiger eingestellt. Speichern Sie, um es zu behalten.</translation>
    </message>
    <message>
        <source>Signal out %1</source>
        <translation>Signalausgang %1</translation>
    </message>
    <message>
        <source>What this pin follows, and the two readings it sweeps between.</source>
        <translation>Welchem Wert dieser Pin folgt und zwischen welchen zwei Werten er ausschlägt.</translation>
    </message>
    <message>
        <source>Servo</source>
        <translation>Servo</translation>
    </message>
    <message>
        <source>The pulse WIDTH is the signal, repeated every frame. What a hobby servo and most aftermarket gauge movements expect.</source>
        <translation>Die Puls-BREITE ist das Signal, in jeder Periode wiederholt. Das erwarten Modellbau-Servos und die meisten Nachrüst-Zeigerwerke.</translation>
    </message>
    <message>
        <source>PWM</source>
        <translation>PWM</translation>
    </message>
    <message>
        <source>The DUTY is the signal. Through an RC filter and an amplifier it comes out as a voltage or a current, which is what a movement out of a car wants.</source>
        <translation>Das TASTVERHÄLTNIS ist das Signal. Über einen RC-Filter und einen Verstärker wird daraus eine Spannung oder ein Strom, und das braucht ein Zeigerwerk aus einem Auto.</translation>
    </message>
    <message>
        <source>FOLLOWS</source>
        <translation>FOLGT</translation>
    </message>
    <message>
        <source>FROM</source>
        <translation>VON</translation>
    </message>
    <message>
        <source>TO</source>
        <translation>BIS</translation>
    </message>
    <message>
        <source>ON-TIME µs</source>
        <translation>EIN-ZEIT µs</translation>
    </message>
    <message>
        <source>Follows</source>
        <translation>Folgt</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Lowest µs</source>
        <translation>Kleinste µs</translation>
    </message>
    <message>
        <source>Highest µs</source>
        <translation>Größte µs</translation>
    </message>
    <message>
        <source>FRAME µs</source>
        <translation>PERIODE µs</translation>
    </message>
    <message>
        <source>Frame µs</source>
        <translation>Periode µs</translation>
    </message>
    <message>
        <source>One counter drives every output in this group, so the frame is for all of them. 20 000 µs is the analogue servo contract — 50 updates a second. A digital servo will usually take 5 000 µs (200 Hz) or less, and a needle driven that fast follows the car instead of stepping after it; the board allows anything from 200 µs up. Check what yours is rated for before shortening it: an analogue servo fed too fast buzzes and gets hot. A filtered gauge wants a short frame so the filter can keep up.</source>
        <translation>Ein Zähler treibt jeden Ausgang dieser Gruppe, daher gilt die Periode für alle. 20 000 µs ist die Vereinbarung für analoge Servos — 50 Aktualisierungen pro Sekunde. Ein digitales Servo verträgt meist 5 000 µs (200 Hz) oder weniger, und eine so schnell angesteuerte Nadel folgt dem Auto, statt ihm hinterherzuspringen; das Board erlaubt alles ab 200 µs. Prüfen Sie, wofür Ihres ausgelegt ist, bevor Sie verkürzen: Ein zu schnell angesteuertes analoges Servo brummt und wird heiß. Eine gefilterte Anzeige braucht eine kurze Periode, damit der Filter mitkommt.</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>%1 µs now   ·   %2…%3 µs allowed in this %4 µs frame</source>
        <translation>%1 µs jetzt   ·   %2…%3 µs erlaubt in dieser Periode von %4 µs</translation>
    </message>
    <message>
        <source>%1 is a servo output.</source>
        <translation>%1 ist ein Servo-Ausgang.</translation>
    </message>
    <message>
        <source>%1 is a PWM output.</source>
        <translation>%1 ist ein PWM-Ausgang.</translation>
    </message>
    <message>
        <source>A channel in this group is mapped to an on-time that frame cannot fit. Change it first.</source>
        <translation>Ein Kanal dieser Gruppe ist auf eine Ein-Zeit eingestellt, die in diese Periode nicht passt. Ändern Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>%1 set. Save to keep it.</source>
        <translation>%1 eingestellt. Speichern Sie, um es zu behalten.</translation>
    </message>
    <message>
        <source>A frame is a number of microseconds.</source>
        <translation>Die Periode wird in Mikrosekunden angegeben.</translation>
    </message>
    <message>
        <source>Frame %1 µs.</source>
        <translation>Periode %1 µs.</translation>
    </message>
    <message>
        <source>A channel in this group is mapped to an on-time that frame cannot fit.</source>
        <translation>Ein Kanal dieser Gruppe ist auf eine Ein-Zeit eingestellt, die in diese Periode nicht passt.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Shift light</source>
        <translation>Schaltanzeige</translation>
    </message>
    <message>
        <source>The board paints the bar off the revs; this is only how long the strip is.</source>
        <translation>Das Board zeichnet die Leiste nach der Drehzahl; hier steht nur, wie lang der Streifen ist.</translation>
    </message>
    <message>
        <source>LEDS</source>
        <translation>LEDS</translation>
    </message>
    <message>
        <source>LEDs</source>
        <translation>LEDs</translation>
    </message>
    <message>
        <source>A length is a number of LEDs.</source>
        <translation>Die Länge wird in LEDs angegeben.</translation>
    </message>
    <message>
        <source>Shift light: %1 LEDs. Save to keep it.</source>
        <translation>Schaltanzeige: %1 LEDs. Speichern Sie, um es zu behalten.</translation>
    </message>
    <message>
        <source>Shift light removed.</source>
        <translation>Schaltanzeige entfernt.</translation>
    </message>
</context>
<context>
    <name>snapshots</name>
    <message>
        <source>the snapshot has no %1</source>
        <translation>der Snapshot hat kein Feld „%1“</translation>
    </message>
    <message>
        <source>the snapshot&apos;s %1 is not text</source>
        <translation>das Feld „%1“ des Snapshots ist kein Text</translation>
    </message>
    <message>
        <source>not a VOREN snapshot file</source>
        <translation>keine VOREN-Snapshot-Datei</translation>
    </message>
    <message>
        <source>written by a newer VOREN Link (snapshot format %1)</source>
        <translation>von einem neueren VOREN Link geschrieben (Snapshot-Format %1)</translation>
    </message>
    <message>
        <source>the snapshot&apos;s time does not read</source>
        <translation>die Zeit des Snapshots lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>the snapshot has no settings</source>
        <translation>der Snapshot hat keine Einstellungen</translation>
    </message>
    <message>
        <source>a setting in the snapshot is not a record</source>
        <translation>eine Einstellung im Snapshot ist kein Datensatz</translation>
    </message>
    <message>
        <source>the snapshot has no rig</source>
        <translation>der Snapshot hat kein Rig</translation>
    </message>
    <message>
        <source>the snapshot&apos;s rig: %1</source>
        <translation>Rig des Snapshots: %1</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine normale Datei</translation>
    </message>
    <message>
        <source>the file is over 4 MB, far too large to be a snapshot</source>
        <translation>die Datei ist über 4 MB groß, viel zu groß für einen Snapshot</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>not valid JSON: %1</source>
        <translation>kein gültiges JSON: %1</translation>
    </message>
    <message>
        <source>the board did not say its uid</source>
        <translation>das Board hat seine UID nicht genannt</translation>
    </message>
    <message>
        <source>Snapshot %1 taken.</source>
        <translation>Snapshot %1 erstellt.</translation>
    </message>
    <message>
        <source>The board is as in snapshot %1; nothing new to keep.</source>
        <translation>Das Board ist wie in Snapshot %1; nichts Neues festzuhalten.</translation>
    </message>
    <message>
        <source>the board has no uid to keep its snapshots by</source>
        <translation>das Board hat keine UID, unter der seine Snapshots abgelegt werden könnten</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>too many snapshots in one second in %1</source>
        <translation>zu viele Snapshots in einer Sekunde in %1</translation>
    </message>
    <message>
        <source>no snapshot %1 for board %2</source>
        <translation>kein Snapshot %1 für Board %2</translation>
    </message>
    <message>
        <source>pedal %1</source>
        <translation>Pedal %1</translation>
    </message>
    <message>
        <source>stick %1</source>
        <translation>Stick %1</translation>
    </message>
    <message>
        <source>pedal</source>
        <translation>Pedal</translation>
    </message>
    <message>
        <source>stick</source>
        <translation>Stick</translation>
    </message>
    <message>
        <source>%1 bus</source>
        <translation>%1, Paar</translation>
    </message>
    <message>
        <source>signal group %1</source>
        <translation>Signalgruppe %1</translation>
    </message>
    <message>
        <source>%1 mode</source>
        <translation>%1, Modus</translation>
    </message>
    <message>
        <source>%1 period</source>
        <translation>%1, Periode</translation>
    </message>
    <message>
        <source>signal out %1</source>
        <translation>Signalausgang %1</translation>
    </message>
    <message>
        <source>%1 source</source>
        <translation>%1, Quelle</translation>
    </message>
    <message>
        <source>%1 input from</source>
        <translation>%1, Eingang von</translation>
    </message>
    <message>
        <source>%1 input to</source>
        <translation>%1, Eingang bis</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1, Min.</translation>
    </message>
    <message>
        <source>%1 max</source>
        <translation>%1, Max.</translation>
    </message>
    <message>
        <source>analog in %1</source>
        <translation>Analogeingang %1</translation>
    </message>
    <message>
        <source>%1 centre</source>
        <translation>%1, Mitte</translation>
    </message>
    <message>
        <source>%1 dead band</source>
        <translation>%1, Totzone</translation>
    </message>
    <message>
        <source>shift light</source>
        <translation>Schaltanzeige</translation>
    </message>
    <message>
        <source>%1 fitted</source>
        <translation>%1 eingebaut</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 entfernt</translation>
    </message>
    <message>
        <source>%1: asked fitted, the board does not have it</source>
        <translation>%1: als eingebaut angefordert, das Board hat es nicht</translation>
    </message>
    <message>
        <source>%1: asked not fitted, the board still has it</source>
        <translation>%1: als nicht eingebaut angefordert, das Board hat es noch</translation>
    </message>
    <message>
        <source>%1: asked %2, the board holds %3</source>
        <translation>%1: angefordert %2, das Board hat %3</translation>
    </message>
    <message>
        <source>only in the first: %1</source>
        <translation>nur im ersten: %1</translation>
    </message>
    <message>
        <source>only in the second: %1</source>
        <translation>nur im zweiten: %1</translation>
    </message>
    <message>
        <source>no differences</source>
        <translation>keine Unterschiede</translation>
    </message>
    <message>
        <source>Restored: %1 items, the board holds all of them.</source>
        <translation>Wiederhergestellt: %1 Einträge, das Board hat sie alle.</translation>
    </message>
    <message>
        <source>Restored %1 items, but the board could not be read back: %2</source>
        <translation>%1 Einträge wiederhergestellt, aber das Board konnte nicht zurückgelesen werden: %2</translation>
    </message>
    <message>
        <source>Restored %1 items; the board holds %2 of them differently:</source>
        <translation>%1 Einträge wiederhergestellt; das Board hat %2 davon anders:</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>stopped at %1</source>
        <translation>angehalten bei %1</translation>
    </message>
    <message>
        <source>Not on this board, left alone: %1</source>
        <translation>Nicht auf diesem Board, unverändert: %1</translation>
    </message>
    <message>
        <source>Not in the snapshot, left alone: %1</source>
        <translation>Nicht im Snapshot, unverändert: %1</translation>
    </message>
</context>
<context>
    <name>telem</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Accessory</source>
        <translation>Zubehör</translation>
    </message>
    <message>
        <source>Ignition</source>
        <translation>Zündung</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Sport</source>
        <translation>Sport</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Emulated</source>
        <translation>Emuliert</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Comfort</source>
        <translation>Komfort</translation>
    </message>
    <message>
        <source>Eco</source>
        <translation>Eco</translation>
    </message>
    <message>
        <source>km/h  °C</source>
        <translation>km/h  °C</translation>
    </message>
    <message>
        <source>mph  °F</source>
        <translation>mph  °F</translation>
    </message>
    <message>
        <source>Low beam</source>
        <translation>Abblendlicht</translation>
    </message>
    <message>
        <source>High beam</source>
        <translation>Fernlicht</translation>
    </message>
    <message>
        <source>Fog</source>
        <translation>Nebellicht</translation>
    </message>
    <message>
        <source>DRL</source>
        <translation>Tagfahrlicht</translation>
    </message>
    <message>
        <source>Indicator left</source>
        <translation>Blinker links</translation>
    </message>
    <message>
        <source>Indicator right</source>
        <translation>Blinker rechts</translation>
    </message>
    <message>
        <source>Handbrake</source>
        <translation>Handbremse</translation>
    </message>
    <message>
        <source>Traction / ESP</source>
        <translation>Traktion / ESP</translation>
    </message>
    <message>
        <source>Check engine</source>
        <translation>Motorkontrolle</translation>
    </message>
    <message>
        <source>ESP off</source>
        <translation>ESP aus</translation>
    </message>
    <message>
        <source>Low tyre</source>
        <translation>Reifendruck</translation>
    </message>
    <message>
        <source>Seat belt</source>
        <translation>Gurt</translation>
    </message>
    <message>
        <source>Steering</source>
        <translation>Lenkung</translation>
    </message>
    <message>
        <source>Transmission</source>
        <translation>Getriebe</translation>
    </message>
    <message>
        <source>Brake</source>
        <translation>Bremse</translation>
    </message>
    <message>
        <source>ABS</source>
        <translation>ABS</translation>
    </message>
    <message>
        <source>Speed warning</source>
        <translation>Tempowarnung</translation>
    </message>
    <message>
        <source>Damage</source>
        <translation>Schaden</translation>
    </message>
    <message>
        <source>Engine hot</source>
        <translation>Motor heiß</translation>
    </message>
    <message>
        <source>Oil pressure</source>
        <translation>Öldruck</translation>
    </message>
    <message>
        <source>Launch control</source>
        <translation>Launch Control</translation>
    </message>
    <message>
        <source>Gearbox temp</source>
        <translation>Getriebetemp.</translation>
    </message>
    <message>
        <source>Clutch</source>
        <translation>Kupplung</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>menu / BC</source>
        <translation>Menü / BC</translation>
    </message>
    <message>
        <source>select</source>
        <translation>auswählen</translation>
    </message>
    <message>
        <source>up</source>
        <translation>hoch</translation>
    </message>
    <message>
        <source>down</source>
        <translation>runter</translation>
    </message>
    <message>
        <source>left</source>
        <translation>links</translation>
    </message>
    <message>
        <source>right</source>
        <translation>rechts</translation>
    </message>
    <message>
        <source>back</source>
        <translation>zurück</translation>
    </message>
    <message>
        <source>Revs</source>
        <translation>Drehzahl</translation>
    </message>
    <message>
        <source>Speed  km/h</source>
        <translation>Tempo  km/h</translation>
    </message>
    <message>
        <source>Fuel  %</source>
        <translation>Kraftstoff  %</translation>
    </message>
    <message>
        <source>Coolant  °C</source>
        <translation>Kühlmittel  °C</translation>
    </message>
    <message>
        <source>Oil  °C</source>
        <translation>Öl  °C</translation>
    </message>
    <message>
        <source>Oil pressure  bar/10</source>
        <translation>Öldruck  bar/10</translation>
    </message>
    <message>
        <source>Boost  bar/100</source>
        <translation>Ladedruck  bar/100</translation>
    </message>
    <message>
        <source>Cruise  km/h</source>
        <translation>Tempomat  km/h</translation>
    </message>
    <message>
        <source>Speed limit  km/h</source>
        <translation>Tempolimit  km/h</translation>
    </message>
    <message>
        <source>Backlight</source>
        <translation>Beleuchtung</translation>
    </message>
    <message>
        <source>Rev bar from</source>
        <translation>Drehzahlband ab</translation>
    </message>
    <message>
        <source>Rev bar to</source>
        <translation>Drehzahlband bis</translation>
    </message>
</context>
<context>
    <name>vlink</name>
    <message>
        <source>the board did not answer `%1`</source>
        <translation>das Board hat auf `%1` nicht geantwortet</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>the service console has the port — close it before configuring</source>
        <translation>die Servicekonsole hat den Anschluss — schließen Sie sie, bevor Sie etwas einstellen</translation>
    </message>
    <message>
        <source>the board went away</source>
        <translation>das Board ist verschwunden</translation>
    </message>
    <message>
        <source>the console was closed before it opened</source>
        <translation>die Konsole wurde geschlossen, bevor sie offen war</translation>
    </message>
    <message>
        <source>write timed out</source>
        <translation>Zeitüberschreitung beim Schreiben</translation>
    </message>
    <message>
        <source>the line was cut off on its way — the board may have taken part of it</source>
        <translation>die Zeile wurde unterwegs abgeschnitten — das Board hat möglicherweise einen Teil davon übernommen</translation>
    </message>
    <message>
        <source>The VOREN board on %1 does not answer — unplug it and plug it in again; if it stays silent, start its updater (see Update).</source>
        <translation>Das VOREN-Board an %1 antwortet nicht — stecken Sie es aus und wieder ein; bleibt es stumm, starten Sie seinen Updater (siehe Update).</translation>
    </message>
    <message>
        <source>Nothing on %1 answered as a VOREN board — is it the right port?</source>
        <translation>Nichts an %1 hat als VOREN-Board geantwortet — ist es der richtige Anschluss?</translation>
    </message>
    <message>
        <source>The board went away — unplugged, without power or restarting (the system said: %1).</source>
        <translation>Das Board ist verschwunden — ausgesteckt, ohne Strom oder beim Neustart (das System meldete: %1).</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>nichts</translation>
    </message>
    <message>
        <source>1 change had not been saved on the board; if it lost power it is gone.</source>
        <translation>1 Änderung war nicht auf dem Board gespeichert; falls es keinen Strom mehr hatte, ist sie verloren.</translation>
    </message>
    <message>
        <source>%1 changes had not been saved on the board; if it lost power they are gone.</source>
        <translation>%1 Änderungen waren nicht auf dem Board gespeichert; falls es keinen Strom mehr hatte, sind sie verloren.</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>request</source>
        <translation>Anfrage</translation>
    </message>
    <message>
        <source>row</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>Antwort</translation>
    </message>
    <message>
        <source>time-out</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>button</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>dropped (unreadable)</source>
        <translation>verworfen (unlesbar)</translation>
    </message>
    <message>
        <source>dropped (late reply)</source>
        <translation>verworfen (späte Antwort)</translation>
    </message>
    <message>
        <source>dropped (overlong)</source>
        <translation>verworfen (zu lang)</translation>
    </message>
    <message>
        <source>dropped (unknown line)</source>
        <translation>verworfen (unbekannte Zeile)</translation>
    </message>
    <message>
        <source>sent</source>
        <translation>gesendet</translation>
    </message>
    <message>
        <source>write error</source>
        <translation>Schreibfehler</translation>
    </message>
    <message>
        <source>console session started</source>
        <translation>Konsolensitzung begonnen</translation>
    </message>
    <message>
        <source>console session ended</source>
        <translation>Konsolensitzung beendet</translation>
    </message>
</context>
<context>
    <name>vport</name>
    <message>
        <source>probably held by a program of another user</source>
        <translation>vermutlich von einem Programm eines anderen Benutzers belegt</translation>
    </message>
    <message>
        <source>held by a program of another user</source>
        <translation>von einem Programm eines anderen Benutzers belegt</translation>
    </message>
    <message>
        <source>probably held by %1 (process %2)</source>
        <translation>vermutlich von %1 (Prozess %2) belegt</translation>
    </message>
    <message>
        <source>held by %1 (process %2)</source>
        <translation>von %1 (Prozess %2) belegt</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>Prozess %1</translation>
    </message>
    <message>
        <source>%1 is %2 — close it there, or stop its connection to the board.</source>
        <translation>%1 ist %2 — schließen Sie den Anschluss dort, oder beenden Sie dort die Verbindung zum Board.</translation>
    </message>
    <message>
        <source>%1 does not exist: no device by that name is there — plug the board in, or choose its port again (its name may have changed).</source>
        <translation>%1 existiert nicht: Es gibt kein Gerät mit diesem Namen — schließen Sie das Board an, oder wählen Sie seinen Anschluss erneut (sein Name kann sich geändert haben).</translation>
    </message>
    <message>
        <source>You are not allowed to open %1. On Linux, add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and back in.</source>
        <translation>Sie dürfen %1 nicht öffnen. Fügen Sie unter Linux Ihren Benutzer der Gruppe dialout hinzu (sudo usermod -aG dialout $USER), und melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <source>%1 is open in another program.

SimHub holds the port while its device is connected — stop it there (or close SimHub) and try again.</source>
        <translation>%1 ist in einem anderen Programm geöffnet.

SimHub belegt den Anschluss, solange sein Gerät verbunden ist — beenden Sie die Verbindung dort (oder schließen Sie SimHub) und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>serial port</source>
        <translation>serieller Anschluss</translation>
    </message>
    <message>
        <source>system error %1</source>
        <translation>Systemfehler %1</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>nicht geöffnet</translation>
    </message>
</context>
<context>
    <name>widgets::History</name>
    <message>
        <source>muted</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>good</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>warn</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>bad</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Message history</source>
        <translation>Meldungsverlauf</translation>
    </message>
    <message>
        <source>Messages of this run, newest first</source>
        <translation>Meldungen seit dem Start, neueste zuerst</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Ctrl+C copies the selected lines</source>
        <translation>Strg+C kopiert die markierten Zeilen</translation>
    </message>
</context>
<context>
    <name>widgets::Toast</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Earlier messages of this run</source>
        <translation>Frühere Meldungen seit dem Start</translation>
    </message>
    <message>
        <source>Message history</source>
        <translation>Meldungsverlauf</translation>
    </message>
    <message>
        <source>Lists the messages of this run, newest first</source>
        <translation>Listet die Meldungen seit dem Start auf, neueste zuerst</translation>
    </message>
    <message>
        <source>Act on the message</source>
        <translation>Aktion zur Meldung</translation>
    </message>
    <message>
        <source>Message line</source>
        <translation>Meldungszeile</translation>
    </message>
</context>
<context>
    <name>words</name>
    <message>
        <source>Status light</source>
        <translation>Statusleuchte</translation>
    </message>
    <message>
        <source>The small light on the board itself, which pulses to say what the firmware is doing. Turn it down if the board sits where you can see it while you drive.</source>
        <translation>Die kleine Leuchte auf dem Board selbst, die pulsiert, um zu zeigen, was die Firmware gerade tut. Dimmen Sie sie, wenn das Board beim Fahren in Ihrem Blickfeld liegt.</translation>
    </message>
    <message>
        <source>Dark. A fault still lights it — a board turned down to nothing would report a problem by looking exactly like a board with no power, so the red fault pulse ignores this setting.</source>
        <translation>Dunkel. Ein Fehler lässt sie trotzdem leuchten — ein ganz heruntergedimmtes Board würde ein Problem melden, indem es genau wie ein Board ohne Strom aussieht, daher übergeht das rote Fehlerpulsieren diese Einstellung.</translation>
    </message>
    <message>
        <source>Visible in a dark room and no more.</source>
        <translation>In einem dunklen Raum sichtbar, mehr nicht.</translation>
    </message>
    <message>
        <source>Half.</source>
        <translation>Halb.</translation>
    </message>
    <message>
        <source>Most of the way.</source>
        <translation>Fast ganz.</translation>
    </message>
    <message>
        <source>As the board leaves us.</source>
        <translation>Wie ab Werk.</translation>
    </message>
    <message>
        <source>Controls mode</source>
        <translation>Bedienmodus</translation>
    </message>
    <message>
        <source>What happens to a button when you press it.</source>
        <translation>Was mit einer Taste geschieht, wenn Sie sie drücken.</translation>
    </message>
    <message>
        <source>Each control goes where it belongs, worked out from what you have fitted: the ones your dashboard can drive walk its menus, volume stays volume, and everything left over is a button a game can bind. Nothing is ever dead — a control the dashboard cannot use goes to the game instead. Start here.</source>
        <translation>Jedes Bedienelement geht dorthin, wo es hingehört, abgeleitet von dem, was Sie eingebaut haben: Die, die Ihr Kombiinstrument nutzen kann, bedienen seine Menüs, Lautstärke bleibt Lautstärke, und alles Übrige ist eine Taste, die ein Spiel belegen kann. Nichts ist je tot — ein Bedienelement, das das Kombiinstrument nicht nutzen kann, geht stattdessen an das Spiel. Fangen Sie hier an.</translation>
    </message>
    <message>
        <source>Everything reaches the PC, including the controls that would otherwise be walking your dashboard. For the binding screen in a game, where every button has to get through to be bound. Your dashboard keeps working — the game&apos;s own telemetry still drives it.</source>
        <translation>Alles erreicht den PC, auch die Bedienelemente, die sonst Ihr Kombiinstrument bedienen würden. Für den Belegungsbildschirm eines Spiels, wo jede Taste durchkommen muss, um belegt zu werden. Ihr Kombiinstrument funktioniert weiter — die Telemetrie des Spiels steuert es weiterhin.</translation>
    </message>
    <message>
        <source>Power mode</source>
        <translation>Energiemodus</translation>
    </message>
    <message>
        <source>What happens when nothing is driving the rig.</source>
        <translation>Was geschieht, wenn nichts das Rig ansteuert.</translation>
    </message>
    <message>
        <source>A knob or a lever stays powered while your PC is connected, so it still answers between sessions — binding buttons, or using it as a remote. Start here.</source>
        <translation>Ein Drehknopf oder Hebel bleibt versorgt, solange Ihr PC verbunden ist, und reagiert so auch zwischen den Sitzungen — zum Belegen von Tasten oder als Fernbedienung. Fangen Sie hier an.</translation>
    </message>
    <message>
        <source>Everything goes off thirty seconds after the last telemetry, whatever is plugged in. For a rig that lives somewhere it should not sit warm and lit for nobody.</source>
        <translation>Alles geht dreißig Sekunden nach der letzten Telemetrie aus, egal was angeschlossen ist. Für ein Rig an einem Ort, an dem es nicht warm und beleuchtet für niemanden dastehen soll.</translation>
    </message>
    <message>
        <source>Gear buttons</source>
        <translation>Gangtasten</translation>
    </message>
    <message>
        <source>How each gear reaches your PC.</source>
        <translation>Wie jeder Gang Ihren PC erreicht.</translation>
    </message>
    <message>
        <source>Stays down the whole time that gear is selected, like the switch inside a real selector. Start here.</source>
        <translation>Bleibt gedrückt, solange der Gang eingelegt ist, wie der Schalter in einem echten Wählhebel. Fangen Sie hier an.</translation>
    </message>
    <message>
        <source>One tap per change, like a sequential or a paddle. For games that only notice a button going down.</source>
        <translation>Ein Tipp pro Wechsel, wie bei einer sequenziellen Schaltung oder Schaltwippe. Für Spiele, die nur das Drücken einer Taste bemerken.</translation>
    </message>
    <message>
        <source>Gear readout</source>
        <translation>Ganganzeige</translation>
    </message>
    <message>
        <source>Who the dashboard believes when the lever and the game disagree.</source>
        <translation>Wem das Kombiinstrument glaubt, wenn Hebel und Spiel sich widersprechen.</translation>
    </message>
    <message>
        <source>The lever. Where you put it is what the dash shows, the way a manual box works.</source>
        <translation>Dem Hebel. Wo Sie ihn hinstellen, das zeigt das Kombiinstrument, wie bei einem Schaltgetriebe.</translation>
    </message>
    <message>
        <source>The lever, except the game may force Neutral. The usual choice.</source>
        <translation>Dem Hebel, nur darf das Spiel den Leerlauf erzwingen. Die übliche Wahl.</translation>
    </message>
    <message>
        <source>The game. The lever asks for a gear and the dash shows what the box did with it — including refusing reverse at speed, like an automatic.</source>
        <translation>Dem Spiel. Der Hebel fordert einen Gang an, und das Kombiinstrument zeigt, was das Getriebe daraus gemacht hat — bis hin zur Weigerung, bei Fahrt den Rückwärtsgang einzulegen, wie bei einer Automatik.</translation>
    </message>
    <message>
        <source>Neutral delay</source>
        <translation>Leerlauf-Verzögerung</translation>
    </message>
    <message>
        <source>A game that reports nothing looks the same as a game reporting Neutral, so the lever waits this long before giving up its gear. Long enough to ride out a loading screen.</source>
        <translation>Ein Spiel, das nichts meldet, sieht genauso aus wie eines, das Leerlauf meldet, daher wartet der Hebel so lange, bevor er seinen Gang aufgibt. Lang genug, um einen Ladebildschirm zu überbrücken.</translation>
    </message>
    <message>
        <source>Hardware revision</source>
        <translation>Hardware-Revision</translation>
    </message>
    <message>
        <source>Not a preference — it is which board this is, and it is already correct. A wrong answer drives a pin the wrong way round.</source>
        <translation>Keine Geschmacksfrage — hier steht, welches Board dies ist, und der Wert stimmt bereits. Ein falscher Wert steuert einen Pin verkehrt herum an.</translation>
    </message>
    <message>
        <source>Read it from the board&apos;s own record. Correct on every unit we ship.</source>
        <translation>Aus dem eigenen Eintrag des Boards lesen. Richtig bei jedem Gerät, das wir ausliefern.</translation>
    </message>
    <message>
        <source>Force the first revision.</source>
        <translation>Die erste Revision erzwingen.</translation>
    </message>
    <message>
        <source>Force the second revision.</source>
        <translation>Die zweite Revision erzwingen.</translation>
    </message>
</context>
</TS>
