// The stand-in page: subscribes to progress first, then asks for the overview and refreshes each
// product, as the real page does.
const host = window.__velmoraHost;
const library = document.getElementById("library");
const summary = document.getElementById("summary");

function describe(status) {
  const parts = [status.availability];
  if (status.latest) parts.push("latest " + status.latest.version);
  if (status.installed) parts.push("installed " + (status.installed.version ?? "(no version)"));
  if (status.message) parts.push(status.message);
  return parts.join(" · ");
}

function show(status) {
  let card = document.getElementById("product-" + status.id);
  if (!card) {
    card = document.createElement("li");
    card.id = "product-" + status.id;
    card.className = "card";
    card.innerHTML = '<div class="card__title"></div><div class="card__status"></div>';
    card.querySelector(".card__title").textContent = status.id;
    library.appendChild(card);
  }
  card.dataset.availability = status.availability;
  card.querySelector(".card__status").textContent = describe(status);
}

async function start() {
  if (!host) {
    summary.textContent = "Not running inside the launcher.";
    return;
  }
  await host.listen("install-progress", () => {});
  const overview = await host.invoke("overview", {});
  summary.textContent = "Version " + overview.launcherVersion + " · " + overview.dataFolder;
  overview.products.forEach(show);
  await Promise.all(overview.products.map(async (product) => {
    try {
      show(await host.invoke("refresh_product", { id: product.id }));
    } catch (sentence) {
      show({ ...product, availability: "failed", message: String(sentence) });
    }
  }));
  document.body.dataset.ready = "true";
}

start().catch((error) => {
  summary.textContent = String(error);
});
