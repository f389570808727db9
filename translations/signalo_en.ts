<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de_DE">
<context>
    <name>Signalo</name>
    <message>
        <source>Signalo zeigt und steuert Geräte, die das Signalo-Protokoll über serielle Leitungen und UDP sprechen.
Ohne Projektdatei beginnt das Programm mit einem kleinen Beispielblatt; eine Datei, die sich nicht lesen lässt, gibt eine Meldung mit dem Grund und ein leeres Projekt.</source>
        <translation>Signalo shows and drives devices that speak the Signalo protocol over serial lines and UDP.
Without a project file the program starts with a small example sheet; a file that cannot be read gives a message with the reason and an empty project.</translation>
    </message>
    <message>
        <source>projekt</source>
        <translation>project</translation>
    </message>
    <message>
        <source>Projektdatei (*.sgnl), die beim Start geöffnet wird.</source>
        <translation>Project file (*.sgnl) to open at start.</translation>
    </message>
    <message>
        <source>[projekt.sgnl]</source>
        <translation>[project.sgnl]</translation>
    </message>
    <message>
        <source>Ausführen</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Schnellansicht</source>
        <translation>Quick view</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Konsole</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Schnittstelle</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>Signalo-Befehle</source>
        <translation>Signalo commands</translation>
    </message>
    <message>
        <source>Zahlenzeilen</source>
        <translation>Number lines</translation>
    </message>
    <message>
        <source>Name:Wert</source>
        <translation>Name:value</translation>
    </message>
    <message>
        <source>JSON-Zeilen</source>
        <translation>JSON lines</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>Komma</source>
        <translation>Comma</translation>
    </message>
    <message>
        <source>Semikolon</source>
        <translation>Semicolon</translation>
    </message>
    <message>
        <source>Tabulator</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Leerzeichen</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Datei oder Verzeichnis nicht gefunden</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>Keine Berechtigung</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Die Operation ist nicht erlaubt</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>Das Dateisystem ist nur lesbar</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>Auf dem Gerät ist kein Speicherplatz mehr verfügbar</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>Der zugewiesene Plattenplatz (Quota) ist überschritten</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>Ist ein Verzeichnis</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>Ist kein Verzeichnis</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>Das Gerät oder die Ressource ist belegt</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>Eingabe-/Ausgabefehler</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>Kein passendes Gerät bzw. keine passende Adresse gefunden</source>
        <translation>No such device or address</translation>
    </message>
    <message>
        <source>Kein passendes Gerät gefunden</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>Die Adresse wird bereits verwendet</source>
        <translation>Address already in use</translation>
    </message>
    <message>
        <source>Die angeforderte Adresse kann nicht zugewiesen werden</source>
        <translation>Cannot assign requested address</translation>
    </message>
    <message>
        <source>Verbindungsaufbau abgelehnt</source>
        <translation>Connection refused</translation>
    </message>
    <message>
        <source>Keine Route zum Zielrechner</source>
        <translation>No route to host</translation>
    </message>
    <message>
        <source>Das Netzwerk ist nicht erreichbar</source>
        <translation>Network is unreachable</translation>
    </message>
    <message>
        <source>Die Wartezeit für die Verbindung ist abgelaufen</source>
        <translation>Connection timed out</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>Die Ressource ist zur Zeit nicht verfügbar</source>
        <translation>Resource temporarily unavailable</translation>
    </message>
    <message>
        <source>Nicht genügend Hauptspeicher verfügbar</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>Zu viele offene Dateien</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>Zu viele offene Dateien im System</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>Das Argument ist ungültig</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>Ungültiger Dateideskriptor</source>
        <translation>Bad file descriptor</translation>
    </message>
    <message>
        <source>Die Verbindung wurde vom Kommunikationspartner zurückgesetzt</source>
        <translation>Connection reset by peer</translation>
    </message>
    <message>
        <source>Datenübergabe unterbrochen (broken pipe)</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>Der Socket ist nicht verbunden</source>
        <translation>Socket is not connected</translation>
    </message>
    <message>
        <source>Fehler %1</source>
        <translation>Error %1</translation>
    </message>
    <message>
        <source>Verbinden...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Getrennt</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Warte auf Gerät…</source>
        <translation>Waiting for device…</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Anhalten</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Zeit/s</source>
        <translation>Time/s</translation>
    </message>
    <message>
        <source>Analoganzeige horizontal</source>
        <translation>Analog gauge, horizontal</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Zeigen</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Skalenbeschriftung</source>
        <translation>Scale labels</translation>
    </message>
    <message>
        <source>Nachkommastellen</source>
        <translation>Decimal places</translation>
    </message>
    <message>
        <source>Skalenbereich</source>
        <translation>Scale range</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Teilung</source>
        <translation>Divisions</translation>
    </message>
    <message>
        <source>Feinteilung</source>
        <translation>Subdivisions</translation>
    </message>
    <message>
        <source>Skalenstärke</source>
        <translation>Scale width</translation>
    </message>
    <message>
        <source>Fein</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>Zeigerfarbe</source>
        <translation>Needle colour</translation>
    </message>
    <message>
        <source>Skalenfarbe</source>
        <translation>Scale colour</translation>
    </message>
    <message>
        <source>Hintergrundfarbe</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>Skalenhintergrund</source>
        <translation>Scale background</translation>
    </message>
    <message>
        <source>Rahmenfarbe</source>
        <translation>Frame colour</translation>
    </message>
    <message>
        <source>Rahmenbreite</source>
        <translation>Frame width</translation>
    </message>
    <message>
        <source>Zeigt Zahlenwert, der sich aus der in Eingang definierten Berechnungsvorschrift bestimmt, auf einer Analogskala an. Eingangswerte müssen als Zahlenwert (&quot;F&quot;) formatiert sein 
Bsp: Eingang &quot;#5&quot; führt mit Befehl &quot;#5F12;&quot; zur Darstellung des Wertes &quot;12&quot; auf der Skala.</source>
        <translation>Shows a number, computed by the formula given in Input, on an analog scale. Input values must be sent as numbers (&quot;F&quot;) 
E.g.: Input &quot;#5&quot; with the command &quot;#5F12;&quot; shows the value &quot;12&quot; on the scale.</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Taster</source>
        <translation>Push button</translation>
    </message>
    <message>
        <source>Ein-Aus-Signal</source>
        <translation>On-off signal</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Schriftart</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (&quot;F&quot;). Im Modus &quot;Ein-Aus-Signal&quot; wird beim Durchdrücken des Tasters der Wert 1 und beim Loslassen der Wert 0 gesendet.
Bsp: Mit Ausgang &quot;#5&quot; erzeugt ein Drücken den Befehl &quot;#5F1;&quot;</source>
        <translation>Sends the value 1 as a number (&quot;F&quot;) when the button is pressed. In &quot;On-off signal&quot; mode it sends 1 when the button goes down and 0 when it is released.
E.g.: With Output &quot;#5&quot; a press sends the command &quot;#5F1;&quot;</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Abmaße</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Höhe</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Rekorder</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>Vorherige Aufzeichnung nicht gesichert (%1), neue Werte angehängt</source>
        <translation>Earlier recording not kept (%1), new values appended</translation>
    </message>
    <message>
        <source>Vorherige Aufzeichnung gesichert als %1</source>
        <translation>Earlier recording kept as %1</translation>
    </message>
    <message>
        <source>Dateirekorder</source>
        <translation>File recorder</translation>
    </message>
    <message>
        <source>Dateiname</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Nummerierung</source>
        <translation>Numbering</translation>
    </message>
    <message>
        <source>Aufzeichnen</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Zeitstempel</source>
        <translation>Timestamp</translation>
    </message>
    <message>
        <source>Dateiformat</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>csv-kompatibel</source>
        <translation>CSV compatible</translation>
    </message>
    <message>
        <source>Schreibt eingehende numerische Werte in Datei. Optional können die Werte durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. Nach dem Öffnen des Projekts und nach &quot;Werte zurücksetzen&quot; beginnt eine neue Datei. Ansonsten werden bei mehrmaligem Verbinden die Werte jeweils angehängt.
Die Option &quot;csv-kompatibel&quot; ermöglicht eine Spaltentrennung beim Öffnen der Datei mit Tabellenkalkulationen.</source>
        <translation>Writes incoming numbers to a file. The values can be numbered and/or given a timestamp (in seconds). After opening the project and after &quot;Clear values&quot; a new file begins. Otherwise the values of each connection are appended.
The option &quot;CSV compatible&quot; lets spreadsheets split the columns when they open the file.</translation>
    </message>
    <message>
        <source>Mehrfach-Zeitdiagramm</source>
        <translation>Multi-curve time chart</translation>
    </message>
    <message>
        <source>Eingang Kanal 1</source>
        <translation>Input channel 1</translation>
    </message>
    <message>
        <source>Eingang Kanal 2</source>
        <translation>Input channel 2</translation>
    </message>
    <message>
        <source>Eingang Kanal 3</source>
        <translation>Input channel 3</translation>
    </message>
    <message>
        <source>Eingang Kanal 4</source>
        <translation>Input channel 4</translation>
    </message>
    <message>
        <source>Name Kanal 1</source>
        <translation>Name channel 1</translation>
    </message>
    <message>
        <source>Name Kanal 2</source>
        <translation>Name channel 2</translation>
    </message>
    <message>
        <source>Name Kanal 3</source>
        <translation>Name channel 3</translation>
    </message>
    <message>
        <source>Name Kanal 4</source>
        <translation>Name channel 4</translation>
    </message>
    <message>
        <source>Legende</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>Kurvenhintergrund</source>
        <translation>Plot background</translation>
    </message>
    <message>
        <source>Farbe Messkurve 1</source>
        <translation>Colour of curve 1</translation>
    </message>
    <message>
        <source>Farbe Messkurve 2</source>
        <translation>Colour of curve 2</translation>
    </message>
    <message>
        <source>Farbe Messkurve 3</source>
        <translation>Colour of curve 3</translation>
    </message>
    <message>
        <source>Farbe Messkurve 4</source>
        <translation>Colour of curve 4</translation>
    </message>
    <message>
        <source>Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich aus der jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in &quot;Abtastperiode&quot; (in Sekunden).
Bsp: Eingang &quot;#5&quot; führt mit Befehl &quot;#5F12,3;&quot; zur Aufzeichnung von &quot;12,3&quot;</source>
        <translation>Records like the time chart, but with four curves, each computed by its own formula. Values are recorded at the interval given in &quot;Sampling period&quot; (in seconds).
E.g.: Input &quot;#5&quot; with the command &quot;#5F12,3;&quot; records &quot;12,3&quot;</translation>
    </message>
    <message>
        <source>Numerische Digitalanzeige</source>
        <translation>Numeric display</translation>
    </message>
    <message>
        <source>Feste Kommastellen</source>
        <translation>Fixed decimals</translation>
    </message>
    <message>
        <source>Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (&quot;F&quot;) formatiert sein 
Bsp: Eingang &quot;#5+1&quot; führt mit Befehl &quot;#5F12,3;&quot; zur Anzeige &quot;13,3&quot;</source>
        <translation>Shows a number, computed by the formula given in Input, as digits. Input values must be sent as numbers (&quot;F&quot;) 
E.g.: Input &quot;#5+1&quot; with the command &quot;#5F12,3;&quot; shows &quot;13,3&quot;</translation>
    </message>
    <message>
        <source>Fernanzeige</source>
        <translation>Remote label</translation>
    </message>
    <message>
        <source>Zeigt Zeichenfolge (&quot;S&quot;) an, die über den in Signaleingang definierten Kanal eingeht.
Bsp: Mit Eingang &quot;#5&quot; erscheint die Anzeige &quot;Eins&quot; beim Befehl &quot;#5SEins;&quot;</source>
        <translation>Shows a text (&quot;S&quot;) that arrives on the channel given in Signal input.
E.g.: With Input &quot;#5&quot; the command &quot;#5SEins;&quot; shows &quot;Eins&quot;</translation>
    </message>
    <message>
        <source>Zeichenausgabe</source>
        <translation>Text sender</translation>
    </message>
    <message>
        <source>Farbe Schriftfeld</source>
        <translation>Text field colour</translation>
    </message>
    <message>
        <source>Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in Signalausgang angegebenen Kanal.
Bsp: Zeichenfolge &quot;Test12&quot; und Ausgang &quot;#5&quot; resultiert in Ausgabe &quot;#5STest12;&quot;</source>
        <translation>Sends any text typed into the text field to the channel given in Signal output.
E.g.: Text &quot;Test12&quot; and Output &quot;#5&quot; send &quot;#5STest12;&quot;</translation>
    </message>
    <message>
        <source>Zeitdiagramm</source>
        <translation>Time chart</translation>
    </message>
    <message>
        <source>Farbe Messkurve</source>
        <translation>Curve colour</translation>
    </message>
    <message>
        <source>Zeichnet Zahlenwerte (&quot;F&quot;) auf, die sich aus der in Eingang definierten Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert in &quot;Abtastperiode&quot; (in Sekunden) aus dem internen Speicher, es ist keine Aktualisierung über den Eingang in gleichem Maße erforderlich.
Bsp: Eingang &quot;#5&quot; führt mit Befehl &quot;#5F12,3;&quot; zur Aufzeichnung von &quot;12,3&quot;</source>
        <translation>Records numbers (&quot;F&quot;) computed by the formula given in Input. Values are sampled from memory at the interval given in &quot;Sampling period&quot; (in seconds), so the input need not be updated at the same rate.
E.g.: Input &quot;#5&quot; with the command &quot;#5F12,3;&quot; records &quot;12,3&quot;</translation>
    </message>
    <message>
        <source>LED-Anzeige</source>
        <translation>LED display</translation>
    </message>
    <message>
        <source>Leuchtfarbe</source>
        <translation>Light colour</translation>
    </message>
    <message>
        <source>Einzelne LED. Leuchtet bei Eingangswerten größer 0,5 und ist sonst dunkel. Beispiel bei Eingang #5: #5F1; bringt LED zum Leuchten, #5F0; schaltet LED aus. Anzeige wird direkt übernommen und sollte daher nicht übertrieben oft aktualisiert werden.</source>
        <translation>A single LED. It lights for input values above 0,5 and is dark otherwise. Example with Input #5: #5F1; lights the LED, #5F0; turns it off. The display follows at once, so the value should not be updated too often.</translation>
    </message>
    <message>
        <source>Abtastthread konnte nicht gestartet werden: </source>
        <translation>Sampling thread could not be started: </translation>
    </message>
    <message>
        <source>%1 Werte verloren</source>
        <translation>%1 values lost</translation>
    </message>
    <message>
        <source>Kurve %1: %2</source>
        <translation>Curve %1: %2</translation>
    </message>
    <message>
        <source>Bild speichern…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>Daten speichern</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>CSV-Dateien (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht gespeichert werden: %2</source>
        <translation>The file “%1” cannot be saved: %2</translation>
    </message>
    <message>
        <source>Daten speichern…</source>
        <translation>Save data…</translation>
    </message>
    <message>
        <source>Alle Daten speichern…</source>
        <translation>Save all data…</translation>
    </message>
    <message>
        <source>PNG-Bild (*.png)</source>
        <translation>PNG picture (*.png)</translation>
    </message>
    <message>
        <source>Bild speichern</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>;;PDF-Dokument (*.pdf)</source>
        <translation>;;PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>Abtastperiode/Sek</source>
        <translation>Sampling period/s</translation>
    </message>
    <message>
        <source>Abtastung</source>
        <translation>Sampling</translation>
    </message>
    <message>
        <source>Jeden Wert</source>
        <translation>Every value</translation>
    </message>
    <message>
        <source>Verlauf/Std</source>
        <translation>History/h</translation>
    </message>
    <message>
        <source>Zeitskala X</source>
        <translation>Time scale X</translation>
    </message>
    <message>
        <source>Werteskala Y</source>
        <translation>Value scale Y</translation>
    </message>
    <message>
        <source>Werteskala</source>
        <translation>Value scale</translation>
    </message>
    <message>
        <source>Y automatisch</source>
        <translation>Y automatic</translation>
    </message>
    <message>
        <source>Skalenteilung</source>
        <translation>Scale divisions</translation>
    </message>
    <message>
        <source>Zeit X</source>
        <translation>Time X</translation>
    </message>
    <message>
        <source>Wert Y</source>
        <translation>Value Y</translation>
    </message>
    <message>
        <source>1,5 Stoppbit werden nicht unterstützt</source>
        <translation>1.5 stop bits are not supported</translation>
    </message>
    <message>
        <source>Baudrate, Datenbit, Parität oder Stoppbit werden nicht unterstützt</source>
        <translation>Baud rate, data bits, parity or stop bits are not supported</translation>
    </message>
    <message>
        <source>Das Gerät ist keine serielle Schnittstelle</source>
        <translation>The device is not a serial port</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle %1: %2</source>
        <translation>Serial port %1: %2</translation>
    </message>
    <message>
        <source>Verbindung zu %1 verloren: %2</source>
        <translation>Connection to %1 lost: %2</translation>
    </message>
    <message>
        <source>Empfangsthread konnte nicht gestartet werden: %1</source>
        <translation>Receive thread could not be started: %1</translation>
    </message>
    <message>
        <source>Der Name oder der Dienst ist nicht bekannt</source>
        <translation>Name or service not known</translation>
    </message>
    <message>
        <source>Vorübergehender Fehler bei der Namensauflösung</source>
        <translation>Temporary failure in name resolution</translation>
    </message>
    <message>
        <source>Nicht behebbarer Fehler bei der Namensauflösung</source>
        <translation>Non-recoverable failure in name resolution</translation>
    </message>
    <message>
        <source>Dem Namen ist keine Adresse zugeordnet</source>
        <translation>No address associated with the name</translation>
    </message>
    <message>
        <source>Der Name hat keine Adresse der verlangten Adressfamilie</source>
        <translation>The name has no address of the requested family</translation>
    </message>
    <message>
        <source>Die Adressfamilie wird nicht unterstützt</source>
        <translation>Address family not supported</translation>
    </message>
    <message>
        <source>Der Dienst ist für diesen Socket-Typ nicht verfügbar</source>
        <translation>Service not available for this socket type</translation>
    </message>
    <message>
        <source>Der Socket-Typ wird nicht unterstützt</source>
        <translation>Socket type not supported</translation>
    </message>
    <message>
        <source>Nicht genügend Speicher</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Ungültiger Wert für die Optionen der Namensauflösung</source>
        <translation>Invalid flags for name resolution</translation>
    </message>
    <message>
        <source>Der Puffer für das Ergebnis ist zu klein</source>
        <translation>Buffer for the result is too small</translation>
    </message>
    <message>
        <source>keine IPv4- oder IPv6-Adresse</source>
        <translation>no IPv4 or IPv6 address</translation>
    </message>
    <message>
        <source>Fehler %1 der Namensauflösung</source>
        <translation>Name resolution error %1</translation>
    </message>
    <message>
        <source>Name %1 kann nicht aufgelöst werden: %2</source>
        <translation>Name %1 cannot be resolved: %2</translation>
    </message>
    <message>
        <source>keine Zahl von %1 bis 65535</source>
        <translation>not a number from %1 to 65535</translation>
    </message>
    <message>
        <source>Port %1 ist %2</source>
        <translation>Port %1 is %2</translation>
    </message>
    <message>
        <source>Namensauflösung für %1 konnte nicht gestartet werden: %2</source>
        <translation>Name resolution for %1 could not be started: %2</translation>
    </message>
    <message>
        <source>er wurde nicht nachgeschlagen</source>
        <translation>it was not looked up</translation>
    </message>
    <message>
        <source>keine Antwort innerhalb von %1 ms</source>
        <translation>no answer within %1 ms</translation>
    </message>
    <message>
        <source>%1/%2: %3 Datagramme vom System verworfen</source>
        <translation>%1/%2: %3 datagrams dropped by the system</translation>
    </message>
    <message>
        <source>Adresse &quot;%1&quot; ist keine numerische IPv4- oder IPv6-Adresse</source>
        <translation>Address &quot;%1&quot; is not a numeric IPv4 or IPv6 address</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Datenbit</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>Parität</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Keine</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Gerade</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>Ungerade</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Markierung</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Stoppbit</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Verfügbare Schnittstellen</source>
        <translation>Available ports</translation>
    </message>
    <message>
        <source>Serielle</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>%1 bis %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß (mehr als %1)</source>
        <translation>The file is too large (more than %1)</translation>
    </message>
    <message>
        <source>Keine gewöhnliche Datei, sondern eine Pipe (FIFO)</source>
        <translation>Not a regular file but a pipe (FIFO)</translation>
    </message>
    <message>
        <source>Keine gewöhnliche Datei, sondern ein Gerät</source>
        <translation>Not a regular file but a device</translation>
    </message>
    <message>
        <source>Keine gewöhnliche Datei, sondern ein Socket</source>
        <translation>Not a regular file but a socket</translation>
    </message>
    <message>
        <source>Keine gewöhnliche Datei</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>unbekannter Eintrag %1</source>
        <translation>unknown entry %1</translation>
    </message>
    <message>
        <source>Wert von %1 nicht lesbar</source>
        <translation>value of %1 not readable</translation>
    </message>
    <message>
        <source>Text von %1 gekürzt</source>
        <translation>text of %1 shortened</translation>
    </message>
    <message>
        <source>Wert von %1 außerhalb von %2, begrenzt</source>
        <translation>value of %1 outside %2, limited</translation>
    </message>
    <message>
        <source>Die Datei endet im Abschnitt %1, es fehlt 1 Eintrag</source>
        <translation>The file ends in section %1, 1 entry is missing</translation>
    </message>
    <message>
        <source>Die Datei endet im Abschnitt %1, es fehlen %2 Einträge</source>
        <translation>The file ends in section %1, %2 entries are missing</translation>
    </message>
    <message>
        <source>Zeile außerhalb eines Abschnitts</source>
        <translation>Line outside a section</translation>
    </message>
    <message>
        <source>unbekannter Abschnitt %1</source>
        <translation>unknown section %1</translation>
    </message>
    <message>
        <source>Die Datei endet mitten in der Zeile</source>
        <translation>The file ends in the middle of a line</translation>
    </message>
    <message>
        <source>Die Datei wurde nur teilweise geladen:</source>
        <translation>The file was only partly loaded:</translation>
    </message>
    <message>
        <source>Zeile %1: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>… und %1 weitere</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>Ab Zeile %1: %2 Instrument nicht geladen, ein Projekt hat höchstens %3 Instrumente</source>
        <translation>From line %1: %2 instrument not loaded, a project holds at most %3 instruments</translation>
    </message>
    <message>
        <source>Ab Zeile %1: %2 Instrumente nicht geladen, ein Projekt hat höchstens %3 Instrumente</source>
        <translation>From line %1: %2 instruments not loaded, a project holds at most %3 instruments</translation>
    </message>
    <message>
        <source>Eingabe</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Eingabeformat</source>
        <translation>Input format</translation>
    </message>
    <message>
        <source>Erster Kanal</source>
        <translation>First channel</translation>
    </message>
    <message>
        <source>Trennzeichen</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>Namen und Kanäle</source>
        <translation>Names and channels</translation>
    </message>
    <message>
        <source>Namen</source>
        <translation>Names</translation>
    </message>
    <message>
        <source>UDP Socket für Empfang</source>
        <translation>UDP socket for receiving</translation>
    </message>
    <message>
        <source>IP-Adresse</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>UDP Socket zum Senden</source>
        <translation>UDP socket for sending</translation>
    </message>
    <message>
        <source>IP/UDP Socket für Empfang</source>
        <translation>IP/UDP socket for receiving</translation>
    </message>
    <message>
        <source>UDP-Empfang</source>
        <translation>UDP receive</translation>
    </message>
    <message>
        <source>IP/UDP Socket zum Senden</source>
        <translation>IP/UDP socket for sending</translation>
    </message>
    <message>
        <source>UDP-Senden</source>
        <translation>UDP send</translation>
    </message>
    <message>
        <source>Haftungsausschluss:
Diese Software wird ohne jede Gewährleistung zur Verfügung gestellt, so wie sie ist. Der Autor haftet nicht für Schäden an Geräten, Daten oder Anlagen, die aus ihrer Benutzung entstehen. Befehle, die das Programm an angeschlossene Geräte sendet, geschehen auf eigene Verantwortung des Anwenders. Das Programm ist nicht für sicherheitskritische Anwendungen bestimmt.</source>
        <translation>Disclaimer:
This software is provided as is, without any warranty. The author is not liable for damage to devices, data or plants arising from its use. Commands the program sends to connected devices are sent at the user&apos;s own risk. The program is not intended for safety-critical applications.</translation>
    </message>
    <message>
        <source>Version: %1
Erstellt am: %2

</source>
        <translation>Version: %1
Built on: %2

</translation>
    </message>
    <message>
        <source>Lizenz: GPL-3.0-or-later (GNU General Public License, Version 3 oder jede spätere Version)
Lizenztext: %1

</source>
        <translation>Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any later version)
Licence text: %1

</translation>
    </message>
    <message>
        <source>Verwendete Bibliotheken:
Qt %1 – LGPL-3.0
</source>
        <translation>Libraries used:
Qt %1 – LGPL-3.0
</translation>
    </message>
    <message>
        <source>Über Signalo</source>
        <translation>About Signalo</translation>
    </message>
    <message>
        <source>Beispielprojekt öffnen</source>
        <translation>Open example project</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Signalo Projekt (*.sgnl)</source>
        <translation>Signalo project (*.sgnl)</translation>
    </message>
    <message>
        <source>Änderungen speichern?</source>
        <translation>Save changes?</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde nur teilweise geladen. Was sich nicht lesen ließ, geht beim Überschreiben verloren.
Datei überschreiben?</source>
        <translation>The file “%1” was only partly loaded. What could not be read is lost when it is overwritten.
Overwrite the file?</translation>
    </message>
    <message>
        <source>Überschreiben</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>Unbenannt</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Speichern unter</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>Das Beispielprojekt kann nicht nach „%1“ kopiert werden: %2</source>
        <translation>The example project cannot be copied to “%1”: %2</translation>
    </message>
    <message>
        <source>Kein Signalo-Projekt</source>
        <translation>Not a Signalo project</translation>
    </message>
    <message>
        <source>Die Datei „%1“ kann nicht geöffnet werden: %2</source>
        <translation>The file “%1” cannot be opened: %2</translation>
    </message>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Keine Schnittstellen verfügbar</source>
        <translation>No ports available</translation>
    </message>
    <message>
        <source>Konsole aktiv</source>
        <translation>Console active</translation>
    </message>
    <message>
        <source>Wenn aktiviert, zeigt die Konsole alle Werte und Zeichenketten an, die </source>
        <translation>When active, the console shows all values and texts that </translation>
    </message>
    <message>
        <source>über Kanal 0 eingehen. Kanal 0 ist reserviert für die Konsole.</source>
        <translation>arrive on channel 0. Channel 0 is reserved for the console.</translation>
    </message>
    <message>
        <source>Zeilenumbrüche werden mit &quot;\n&quot; erzeugt.</source>
        <translation>Line breaks are made with &quot;\n&quot;.</translation>
    </message>
    <message>
        <source>Bsp: &quot;#0F12,3;&quot; (=&quot;12,3&quot;) oder &quot;#0SEins\n;&quot; (=&quot;Eins&quot; mit Umbruch)</source>
        <translation>E.g.: &quot;#0F12,3;&quot; (=&quot;12,3&quot;) or &quot;#0SEins\n;&quot; (=&quot;Eins&quot; with a line break)</translation>
    </message>
    <message>
        <source>Terminal aktiv</source>
        <translation>Terminal active</translation>
    </message>
    <message>
        <source>Wenn aktiviert, zeigt das Terminal alle eingehenden Zeichen jener </source>
        <translation>When active, the terminal shows all incoming characters of the </translation>
    </message>
    <message>
        <source>Schnittstelle an, welche in der Schnittstellenliste an erster Stelle steht.</source>
        <translation>port that comes first in the list of ports.</translation>
    </message>
    <message>
        <source>Gültige Befehle werden im rechten Fenster aufgelistet.</source>
        <translation>Valid commands are listed in the right-hand pane.</translation>
    </message>
    <message>
        <source>Das &apos;x&apos; zeigt an, dass der Befehl an ein Instrument weitergeleitet wurde.</source>
        <translation>The &apos;x&apos; shows that the command was passed on to an instrument.</translation>
    </message>
    <message>
        <source>Neues Projekt</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>Projekt öffnen</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>Projekt speichern unter</source>
        <translation>Save project as</translation>
    </message>
    <message>
        <source>Projekt speichern</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Trennen</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Automatisch wiederverbinden</source>
        <translation>Reconnect automatically</translation>
    </message>
    <message>
        <source>Instrumente</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>Werte löschen</source>
        <translation>Clear values</translation>
    </message>
    <message>
        <source>Manuelle Befehle</source>
        <translation>Manual commands</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Ausgang</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Instrumente Hinzufügen</source>
        <translation>Add instruments</translation>
    </message>
    <message>
        <source>+ Analoganzeige</source>
        <translation>+ Analog gauge</translation>
    </message>
    <message>
        <source>+ Digitalanzeige</source>
        <translation>+ Digital display</translation>
    </message>
    <message>
        <source>+ Zeitdiagramm</source>
        <translation>+ Time chart</translation>
    </message>
    <message>
        <source>+ Mehrfachzeitdia</source>
        <translation>+ Multi chart</translation>
    </message>
    <message>
        <source>+ Fernanzeige</source>
        <translation>+ Remote label</translation>
    </message>
    <message>
        <source>+ Zeichenausgabe</source>
        <translation>+ Text sender</translation>
    </message>
    <message>
        <source>+ Taster</source>
        <translation>+ Push button</translation>
    </message>
    <message>
        <source>+ Leuchtdiode</source>
        <translation>+ LED</translation>
    </message>
    <message>
        <source>+ Dateischreiber</source>
        <translation>+ File recorder</translation>
    </message>
    <message>
        <source>Verlauf</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Rückgängig</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Wiederholen</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Strg+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>Strg+Umschalt+Z, Strg+Y</source>
        <translation>Ctrl+Shift+Z, Ctrl+Y</translation>
    </message>
    <message>
        <source>Aktion</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Anzeige Löschen</source>
        <translation>Clear display</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Schnittstelle Hinzufügen</source>
        <translation>Add port</translation>
    </message>
    <message>
        <source>EEInit in Unit uInit nicht aufgerufen!</source>
        <translation>EEInit not called in unit uInit!</translation>
    </message>
    <message>
        <source>Signaleingang</source>
        <translation>Signal input</translation>
    </message>
    <message>
        <source>Signalausgang</source>
        <translation>Signal output</translation>
    </message>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Werte/s</source>
        <translation>Values/s</translation>
    </message>
    <message>
        <source>Letzte 60 s</source>
        <translation>Last 60 s</translation>
    </message>
    <message>
        <source>Verbunden – noch kein Wert empfangen.</source>
        <translation>Connected – no value received yet.</translation>
    </message>
    <message>
        <source>Nach dem Verbinden erscheint hier jeder Kanal, sobald er einen Wert erhält.</source>
        <translation>After connecting, every channel appears here as soon as it receives a value.</translation>
    </message>
    <message>
        <source>Als Zeitdiagramm</source>
        <translation>As time chart</translation>
    </message>
    <message>
        <source>Als Anzeige</source>
        <translation>As display</translation>
    </message>
    <message>
        <source>Als LED</source>
        <translation>As LED</translation>
    </message>
    <message>
        <source>Alle als Zeitdiagramme</source>
        <translation>All as time charts</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>dd.MM.yyyy, HH:mm:ss</source>
        <translation>yyyy-MM-dd, HH:mm:ss</translation>
    </message>
    <message>
        <source>eines nie gespeicherten Projekts</source>
        <translation>of a project never saved</translation>
    </message>
    <message>
        <source>des Projekts „%1“</source>
        <translation>of the project “%1”</translation>
    </message>
    <message>
        <source>Es gibt eine Wiederherstellungskopie %1 mit nicht gespeicherten Änderungen vom %2 Uhr.
Wiederherstellen oder verwerfen?</source>
        <translation>There is a recovery copy %1 with unsaved changes from %2.
Restore or discard?</translation>
    </message>
    <message>
        <source>Keine Zahl</source>
        <translation>Not a number</translation>
    </message>
    <message>
        <source>Erlaubt: %1 bis %2</source>
        <translation>Allowed: %1 to %2</translation>
    </message>
    <message>
        <source>Ausprobieren: signalo-demo starten, unter „Über Signalo“ das Beispielprojekt öffnen, „Verbinden“ – oder auf „Schnittstelle“ den seriellen Port wählen.</source>
        <translation>Try it: start signalo-demo, open the example project under “About Signalo”, press “Connect” – or choose the serial port on “Ports”.</translation>
    </message>
    <message>
        <source>Nach Vorne</source>
        <translation>Bring to front</translation>
    </message>
    <message>
        <source>Nach Hinten</source>
        <translation>Send to back</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Einfügen</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Gefilterte Befehle</source>
        <translation>Filtered commands</translation>
    </message>
    <message>
        <source>verarbeitet</source>
        <translation>processed</translation>
    </message>
    <message>
        <source>%1 braucht einen Wert</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>%1 nimmt keinen Wert</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>--send-port nimmt einen Port von 1 bis 65535, nicht &apos;%1&apos;</source>
        <translation>--send-port takes a port from 1 to 65535, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--receive-port nimmt einen Port von 0 bis 65535, nicht &apos;%1&apos;</source>
        <translation>--receive-port takes a port from 0 to 65535, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--rate nimmt Befehle je Sekunde über 0 und bis 10000, nicht &apos;%1&apos;</source>
        <translation>--rate takes commands a second above 0 and up to 10000, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--format nimmt commands, numbers, names oder json, nicht &apos;%1&apos;</source>
        <translation>--format takes commands, numbers, names or json, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--seconds nimmt eine Zeit über 0, nicht &apos;%1&apos;</source>
        <translation>--seconds takes a time above 0, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unbekannte Option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Aufruf: signalo-demo [Optionen]

Ein Demo-Gerät für Signalo. Es spricht das Protokoll des Programms über UDP auf 127.0.0.1 und
über ein Pseudo-Terminal-Paar, das es anlegt (sein Pfad wird beim Start ausgegeben), sendet
Signale auf festen Kanälen und antwortet dem Taster und der Zeichenausgabe des Beispielprojekts.

Kanäle, die es sendet:
  #1  Sinus (Amplitude 10, Periode 4 s)         #2  Rampe 0 bis 100 (alle 10 s)
  #3  Temperatur um 22 °C, verrauscht           #4  Zustand 0/1, wechselt jede Sekunde
  #5  Statustext (einmal je Sekunde)            #0  Konsolenzeilen (einmal je Sekunde)
  #14 Lampe 0/1 (geschaltet von &quot;#13F1;&quot;)       #7  ein an Kanal 9 gesendeter Text (&quot;#9S...;&quot;)

Optionen:
  --send-port N     UDP-Port des UDP-Empfangsports des Programms (Vorgabe 15005)
  --receive-port N  UDP-Port, auf dem das Gerät lauscht, der UDP-Sendeport des Programms
                    (Vorgabe 15006; 0: ein beliebiger freier Port)
  --rate R          Befehle je Sekunde auf jedem der Kanäle 1 bis 4 (Vorgabe 20)
  --seconds S       nach S Sekunden aufhören (Vorgabe: laufen bis Strg+C)
  --no-serial       kein Pseudo-Terminal, nur UDP
  --format F        wie die Signale gesendet werden (Vorgabe commands):
                      commands  die Befehle des Programms, &quot;#1F2.500;&quot;
                      numbers   Zahlenzeilen, &quot;2.500,40.100,...&quot; (Kanäle 1 bis 4 und die
                                Lampe an 14. Stelle einmal je Sekunde)
                      names     Name:Wert-Zeilen, &quot;Sinus:2.500 Rampe:40.100 ...&quot;
                      json      JSON-Zeilen, {&quot;Sinus&quot;:2.500,&quot;Rampe&quot;:40.100,...}
                    eine Zeile je Takt, mit LF am Ende; über UDP eine Zeile je Datagramm. Nur
                    die Befehlsform trägt die Konsolenzeilen; Zahlenzeilen tragen keine Texte.
  --help            diesen Text zeigen

Beim Anhalten (Strg+C, kill, ein geschlossenes Terminal oder eine geschlossene Ausgabe) gibt es
eine Zeile aus: die gesendeten und die empfangenen Befehle.
</source>
        <translation>Usage: signalo-demo [options]

A demonstration device for Signalo. It speaks the program&apos;s protocol over UDP on 127.0.0.1 and
over a pseudo-terminal pair it creates (its path is printed at the start), sends signals on
fixed channels and answers the example project&apos;s push button and string sender.

Channels it sends:
  #1  sine wave (amplitude 10, period 4 s)      #2  ramp 0 to 100 (every 10 s)
  #3  temperature around 22 °C, noisy           #4  state 0/1, toggling every second
  #5  status text (once a second)               #0  console lines (once a second)
  #14 lamp 0/1 (switched by &quot;#13F1;&quot;)           #7  a text sent to channel 9 (&quot;#9S...;&quot;)

Options:
  --send-port N     UDP port of the program&apos;s UDP receive port (default 15005)
  --receive-port N  UDP port the device listens on, the program&apos;s UDP send port
                    (default 15006; 0: any free port)
  --rate R          commands a second on each of channels 1 to 4 (default 20)
  --seconds S       stop after S seconds (default: run until Ctrl+C)
  --no-serial       no pseudo-terminal, UDP only
  --format F        how the signals are sent (default commands):
                      commands  the program&apos;s commands, &quot;#1F2.500;&quot;
                      numbers   number lines, &quot;2.500,40.100,...&quot; (channels 1 to 4, and the
                                lamp at the 14th place once a second)
                      names     name:value lines, &quot;Sinus:2.500 Rampe:40.100 ...&quot;
                      json      JSON lines, {&quot;Sinus&quot;:2.500,&quot;Rampe&quot;:40.100,...}
                    one line a tick, ending in LF; over UDP one line a datagram. Only the
                    commands form carries the console lines; number lines carry no texts.
  --help            show this text

On stopping (Ctrl+C, kill, a closed terminal or a closed output) it prints one line: the
commands it sent and the commands it received.
</translation>
    </message>
    <message>
        <source>Heizen</source>
        <translation>Heating</translation>
    </message>
    <message>
        <source>Kühlen</source>
        <translation>Cooling</translation>
    </message>
    <message>
        <source>Temperatur stabil</source>
        <translation>Temperature steady</translation>
    </message>
    <message>
        <source>Demo-Gerät: %1 s, %2 °C, %3 Befehle gesendet</source>
        <translation>Demo device: %1 s, %2 °C, %3 commands sent</translation>
    </message>
    <message>
        <source>Lampe an</source>
        <translation>Lamp on</translation>
    </message>
    <message>
        <source>Lampe aus</source>
        <translation>Lamp off</translation>
    </message>
    <message>
        <source>Empfangen: %1</source>
        <translation>Received: %1</translation>
    </message>
    <message>
        <source>kein UDP-Socket: %1</source>
        <translation>no UDP socket: %1</translation>
    </message>
    <message>
        <source>kann nicht auf UDP %1:%2 lauschen: %3</source>
        <translation>cannot listen on UDP %1:%2: %3</translation>
    </message>
    <message>
        <source>kein Pseudo-Terminal: %1</source>
        <translation>no pseudo-terminal: %1</translation>
    </message>
    <message>
        <source>das Pseudo-Terminal hat keinen Namen</source>
        <translation>the pseudo-terminal has no name</translation>
    </message>
    <message>
        <source>%1 (siehe --help)</source>
        <translation>%1 (see --help)</translation>
    </message>
    <message>
        <source>sendet an UDP 127.0.0.1:%1, lauscht auf UDP 127.0.0.1:%2</source>
        <translation>sending to UDP 127.0.0.1:%1, listening on UDP 127.0.0.1:%2</translation>
    </message>
    <message>
        <source>serielle Leitung %1 (als &quot;Port&quot; einer seriellen Schnittstelle auf &quot;Schnittstelle&quot; eintragen)</source>
        <translation>serial line %1 (enter it as &quot;Port&quot; of a serial port on &quot;Ports&quot;)</translation>
    </message>
    <message>
        <source>läuft, %1 Befehle je Sekunde auf den Kanälen 1 bis 4; Strg+C hält an</source>
        <translation>running, %1 commands a second on channels 1 to 4; Ctrl+C stops</translation>
    </message>
    <message>
        <source>läuft, %1 Zeilen je Sekunde; Strg+C hält an</source>
        <translation>running, %1 lines a second; Ctrl+C stops</translation>
    </message>
    <message>
        <source>%1 Befehle gesendet, %2 empfangen</source>
        <translation>sent %1 commands, received %2</translation>
    </message>
    <message>
        <source>%1 Zeilen gesendet, %2 empfangen</source>
        <translation>sent %1 lines, received %2</translation>
    </message>
    <message>
        <source>Der Broker unterstützt die Protokollversion nicht</source>
        <translation>The broker does not support the protocol version</translation>
    </message>
    <message>
        <source>Der Broker lehnt die Client-ID ab</source>
        <translation>The broker rejects the client ID</translation>
    </message>
    <message>
        <source>Der Broker ist nicht verfügbar</source>
        <translation>The broker is not available</translation>
    </message>
    <message>
        <source>Benutzername oder Passwort falsch</source>
        <translation>Wrong user name or password</translation>
    </message>
    <message>
        <source>Nicht berechtigt</source>
        <translation>Not authorised</translation>
    </message>
    <message>
        <source>Der Broker lehnt die Verbindung ab (%1)</source>
        <translation>The broker refuses the connection (%1)</translation>
    </message>
    <message>
        <source>Der Broker hat die Verbindung beendet</source>
        <translation>The broker closed the connection</translation>
    </message>
    <message>
        <source>Der Broker antwortet nicht mehr</source>
        <translation>The broker no longer answers</translation>
    </message>
    <message>
        <source>TLS-Verbindung fehlgeschlagen</source>
        <translation>TLS connection failed</translation>
    </message>
    <message>
        <source>MQTT-Fehler %1</source>
        <translation>MQTT error %1</translation>
    </message>
    <message>
        <source>CA-Datei &quot;%1&quot; kann nicht verwendet werden</source>
        <translation>CA file &quot;%1&quot; cannot be used</translation>
    </message>
    <message>
        <source>Der Broker lehnt das Abonnement von &quot;%1&quot; ab</source>
        <translation>The broker refuses the subscription to &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Themenfilter &quot;%1&quot; ist ungültig</source>
        <translation>Topic filter &quot;%1&quot; is not valid</translation>
    </message>
    <message>
        <source>Sendethema &quot;%1&quot; ist ungültig</source>
        <translation>Publish topic &quot;%1&quot; is not valid</translation>
    </message>
    <message>
        <source>TCP-Verbindung %1: %2</source>
        <translation>TCP connection %1: %2</translation>
    </message>
    <message>
        <source>Die Gegenstelle hat die Verbindung beendet</source>
        <translation>The other side closed the connection</translation>
    </message>
    <message>
        <source>TCP-Verbindung %1</source>
        <translation>TCP connection %1</translation>
    </message>
    <message>
        <source>TCP-Server %1</source>
        <translation>TCP server %1</translation>
    </message>
    <message>
        <source>UDP-Empfangsport %1/%2: %3</source>
        <translation>UDP receive port %1/%2: %3</translation>
    </message>
    <message>
        <source>UDP-Empfangsport %1/%2</source>
        <translation>UDP receive port %1/%2</translation>
    </message>
    <message>
        <source>UDP-Sendeport %1/%2: %3</source>
        <translation>UDP send port %1/%2: %3</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Jedes verbundene Gerät wird für sich gelesen.</source>
        <translation>Every connected device is read on its own.</translation>
    </message>
    <message>
        <source>%1 verbunden</source>
        <translation>%1 connected</translation>
    </message>
    <message>
        <source>Broker</source>
        <translation>Broker</translation>
    </message>
    <message>
        <source>Client-ID</source>
        <translation>Client ID</translation>
    </message>
    <message>
        <source>Themenfilter</source>
        <translation>Topic filter</translation>
    </message>
    <message>
        <source>Sendethema</source>
        <translation>Publish topic</translation>
    </message>
    <message>
        <source>Benutzer</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>TLS verwenden</source>
        <translation>Use TLS</translation>
    </message>
    <message>
        <source>CA-Datei</source>
        <translation>CA file</translation>
    </message>
    <message>
        <source>TCP-Verbindung</source>
        <translation>TCP connection</translation>
    </message>
    <message>
        <source>TCP-Server</source>
        <translation>TCP server</translation>
    </message>
    <message>
        <source>leer</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>Die MQTT-Bibliothek kann nicht geladen werden (%1)</source>
        <translation>The MQTT library cannot be loaded (%1)</translation>
    </message>
    <message>
        <source>Die Diagramme können nicht geladen werden (%1).</source>
        <translation>The charts cannot be loaded (%1).</translation>
    </message>
    <message>
        <source>Fehlgeschlagen</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Alle Schnittstellen gemeinsam (alle oder keine)</source>
        <translation>All ports together (all or none)</translation>
    </message>
    <message>
        <source>Zeile enthält keinen Wert</source>
        <translation>The line holds no value</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: Feld %1 „%2“ ist keine Zahl</source>
        <translation>Line not readable: field %1 “%2” is not a number</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: Feld %1 „%2“ fiele hinter den letzten Kanal %3</source>
        <translation>Line not readable: field %1 “%2” would fall beyond the last channel %3</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: „%1“ hat keinen Wert</source>
        <translation>Line not readable: “%1” has no value</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: „%1“ ist weder Name:Wert noch eine Zahl</source>
        <translation>Line not readable: “%1” is neither name:value nor a number</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: der Name „%1“ ist länger als %2 Zeichen</source>
        <translation>Line not readable: the name “%1” is longer than %2 characters</translation>
    </message>
    <message>
        <source>Zeile nicht lesbar: für „%1“ ist kein Kanal mehr frei</source>
        <translation>Line not readable: no channel is left for “%1”</translation>
    </message>
    <message>
        <source>Zeile ist kein gültiges JSON</source>
        <translation>The line is not valid JSON</translation>
    </message>
    <message>
        <source>JSON-Zeile ist kein Objekt „{…}“</source>
        <translation>The JSON line is not an object “{…}”</translation>
    </message>
    <message>
        <source>JSON-Zeile nicht lesbar: „%1“ ist tiefer als %2 Ebenen verschachtelt</source>
        <translation>JSON line not readable: “%1” is nested deeper than %2 levels</translation>
    </message>
    <message>
        <source>Zeile länger als %1 Bytes, verworfen</source>
        <translation>Line longer than %1 bytes, dropped</translation>
    </message>
    <message>
        <source>Befehl nicht lesbar: nach „#“ und der Kanalnummer fehlt „F“ oder „S“</source>
        <translation>Command not readable: “F” or “S” is missing after “#” and the channel number</translation>
    </message>
    <message>
        <source>Befehl nicht lesbar: Kanal „%1“ ist keine Zahl</source>
        <translation>Command not readable: channel “%1” is not a number</translation>
    </message>
    <message>
        <source>Befehl nicht lesbar: „%1“ ist keine Zahl</source>
        <translation>Command not readable: “%1” is not a number</translation>
    </message>
    <message>
        <source>Befehl ohne „;“ nach %1 Zeichen, verworfen</source>
        <translation>Command without “;” after %1 characters, dropped</translation>
    </message>
    <message>
        <source>Kein Befehl „#…;“ gefunden</source>
        <translation>No command “#…;” found</translation>
    </message>
    <message>
        <source>Seriell %1</source>
        <translation>Serial %1</translation>
    </message>
    <message>
        <source>UDP-Senden %1</source>
        <translation>UDP send %1</translation>
    </message>
    <message>
        <source>Kanal %1 auch von %2 beschrieben</source>
        <translation>Channel %1 also written by %2</translation>
    </message>
    <message>
        <source>von %1 und %2 beschrieben</source>
        <translation>written by %1 and %2</translation>
    </message>
    <message>
        <source>Rohdaten</source>
        <translation>Raw data</translation>
    </message>
    <message>
        <source>Noch nichts empfangen.</source>
        <translation>Nothing received yet.</translation>
    </message>
    <message>
        <source>Keine Zeile lesbar – siehe „Rohdaten“</source>
        <translation>No line readable – see “Raw data”</translation>
    </message>
    <message>
        <source>%1 Werte/s</source>
        <translation>%1 values/s</translation>
    </message>
    <message>
        <source>letzter Wert vor %1 s</source>
        <translation>last value %1 s ago</translation>
    </message>
    <message>
        <source>%1 Zeilen nicht lesbar</source>
        <translation>%1 lines unreadable</translation>
    </message>
    <message>
        <source>Jede Schnittstelle verbindet sich für sich; fällt eine aus, laufen die anderen weiter.</source>
        <translation>Each port connects on its own; if one fails, the others keep running.</translation>
    </message>
</context>
</TS>
